/*
 * Finds where the program's settings files live, and offers small helpers for regular files.
 * windowsDirectory gives the settings folder, nativePath turns a DOS-style path into a local one,
 * and profileFile chooses between the two for a name. The other functions test, read and list
 * files. Paths from windowsDirectory end in a separator, and filesWithExtension expects the same
 * of its directory, because names are appended to it directly.
 */
#include "paths.h"

#include "textops.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace genlib {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string homeDirectory()
{
#ifdef _WIN32
    const char* profile = std::getenv("USERPROFILE");
    return profile ? profile : "";
#else
    // HOME is used when it is set and non-empty; otherwise the password entry's home folder, and
    // /tmp as a last resort.
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()))
        return pw->pw_dir;
    return "/tmp";
#endif
}

} // namespace

std::string windowsDirectory()
{
    std::string dir;
    // A non-empty VANDREL_WINDIR takes precedence; otherwise HOME "/home/x" gives
    // "/home/x/.config/Vandrel/".
    const char* env = std::getenv("VANDREL_WINDIR");
    if (env && *env)
        dir = env;
    else
        dir = homeDirectory() + kSeparator + ".config" + kSeparator + "Vandrel";
    // Both branches leave dir non-empty, so back() always has a character to read.
    if (dir.back() != kSeparator)
        dir += kSeparator;
    return dir;
}

std::string nativePath(std::string_view path)
{
#ifdef _WIN32
    return std::string(path);
#else
    // "C:\\DATA\\X.TXT" becomes "/DATA/X.TXT" and "c:foo" becomes "/foo"; any other drive letter
    // gives an empty path.
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        if (upperChar(p[0]) != 'C')
            return {};
        p.erase(0, 2);
        if (p.empty() || p[0] != '/') {
            // Built forwards: GCC 12 mistakes an insert at the front for an overlapping copy.
            std::string rooted(1, '/');
            rooted += p;
            p = std::move(rooted);
        }
    }
    return p;
#endif
}

bool isPathLike(std::string_view name)
{
    // Any colon, backslash or slash makes the name a path rather than a bare file name.
    return name.find_first_of(":\\/") != std::string_view::npos;
}

std::string profileFile(std::string_view name, std::string_view defaultName)
{
    if (name.empty())
        return windowsDirectory() + std::string(defaultName);
    // A path on another drive comes back empty from nativePath, and that empty path is returned as
    // it is.
    if (isPathLike(name))
        return nativePath(name);
    return windowsDirectory() + std::string(name);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // Only regular files count; folders and an empty path give false.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readWholeFile(const std::string& path, std::string& content)
{
    // content is cleared first, so every false result leaves it empty.
    content.clear();
    if (!fileExists(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal way out; only bad(), a read error, fails the
    // call.
    return !in.bad();
}

std::vector<std::string> filesWithExtension(const std::string& directory, std::string_view ext)
{
    std::vector<std::string> found;
#ifndef _WIN32
    // An empty directory is read as "./", but the results are built from the empty directory
    // itself, so they are bare names.
    std::string dir = directory.empty() ? std::string("./") : directory;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return found;
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        size_t dot = name.rfind('.');
        // The text after the last dot is compared without regard to case: "a.tar.gz" matches "GZ".
        // Names without a dot are skipped.
        if (dot == std::string_view::npos || !equalNoCase(name.substr(dot + 1), ext))
            continue;
        std::string full = directory + std::string(name);
        if (fileExists(dir + std::string(name)))
            found.push_back(full);
    }
    closedir(d);
    // readdir returns names in no fixed order, so they are sorted here; the Windows branch keeps
    // FindFirstFile's order.
    std::sort(found.begin(), found.end());
#else
    WIN32_FIND_DATAA data;
    // Windows filters by the "*.ext" pattern itself, and the attribute check leaves folders out.
    std::string pattern = directory + "*." + std::string(ext);
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                found.push_back(directory + data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
#endif
    return found;
}

} // namespace genlib
