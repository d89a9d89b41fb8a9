// files.h - a whole file read into a string, for the tests and the rigs.
#ifndef RZK_TESTS_COMMON_FILES_H
#define RZK_TESTS_COMMON_FILES_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of the file at path into *pData; false, *pData untouched, when it cannot be
// opened.
inline bool blReadFile(const std::filesystem::path &path, std::string *pData)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *pData = ss.str();
    return true;
}

// The bytes of the file at path; "" when it cannot be opened.
inline std::string slurp(const std::filesystem::path &path)
{
    std::string data;
    blReadFile(path, &data);
    return data;
}

#endif
