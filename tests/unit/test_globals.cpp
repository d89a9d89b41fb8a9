// test_globals.cpp - the fuzz harness starts each input afresh by putting back the globals
// that RZK_DRIVER_GLOBALS (rz-k.h), RZK_WORK_GLOBALS (work.h) and RZK_RECORD_GLOBALS
// (record.h) list, and by building pega, MM and Sm again. A writable object that rz-k.cpp,
// work.cpp or record.cpp defines outside those lists, a function's static included, would
// carry one input's state into the next.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "record.h"
// The record stands on its own: no header of the driver or the work module comes with it.
#if defined(RZK_RZ_K_H) || defined(RZK_WORK_H)
#error "record.h brings in a driver header"
#endif

#include "rz-k.h"
#include "work.h"

namespace {

#define RZK_NAME_OF(type, name, bounds, value) #name,
const std::set<std::string> kReset = {
    RZK_DRIVER_GLOBALS(RZK_NAME_OF) RZK_WORK_GLOBALS(RZK_NAME_OF) RZK_RECORD_GLOBALS(RZK_NAME_OF) "pega", "MM", "Sm"};

bool writable(const std::string &section)
{
    if (section.rfind(".data.rel.ro", 0) == 0) return false;
    for (const char *s : {".data", ".bss", ".tdata", ".tbss"}) {
        std::string prefix = s;
        if (section == prefix || section.rfind(prefix + ".", 0) == 0) return true;
    }
    return false;
}

// The writable objects of each member of the archive, as objdump's symbol table names them.
std::map<std::string, std::set<std::string>> writable_objects(const std::string &archive)
{
    std::map<std::string, std::set<std::string>> members;
    FILE *p = popen((std::string(RZK_OBJDUMP) + " -t '" + archive + "'").c_str(), "r");
    if (!p) return members;
    static const std::regex member(R"(^(\S+):\s+file format )");
    static const std::regex symbol(R"(^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+ (?:\.hidden )?(\S+)$)");
    std::string current;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        std::smatch m;
        if (std::regex_search(s, m, member)) {
            current = m[1];
            members[current];
        } else if (std::regex_match(s, m, symbol) && m[1].str()[6] == 'O' && writable(m[2])) {
            // names beginning with "__" are the compiler's and the sanitizers' own, and so is
            // the DW.ref. pointer to the exception personality of a sanitized build
            const std::string &name = m[3];
            if (name.rfind("__", 0) != 0 && name.rfind("DW.ref.", 0) != 0) members[current].insert(name);
        }
    }
    pclose(p);
    return members;
}

TEST(Globals, TheDriverTheWorkModuleAndTheRecordKeepNoStateTheFuzzHarnessDoesNotReset)
{
    std::map<std::string, std::set<std::string>> members = writable_objects(RZK_SIM_LIB_PATH);
    for (const char *szMember : {"rz-k.cpp.o", "work.cpp.o", "record.cpp.o"}) {
        SCOPED_TRACE(szMember);
        auto it = members.find(szMember);
        ASSERT_NE(it, members.end()) << "no such member in " << RZK_SIM_LIB_PATH << " (read with " << RZK_OBJDUMP
                                     << ")";
        EXPECT_FALSE(it->second.empty()) << "no writable object found: the symbol table was not read";
        for (const std::string &name : it->second)
            EXPECT_TRUE(kReset.count(name)) << name << " is defined outside the lists of globals";
    }
}

}  // namespace
