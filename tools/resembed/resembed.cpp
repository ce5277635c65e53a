// resembed: packs folders into a resource archive, the file every bundle carries as
// Contents/Resources/resources.resembed.
//
// Archive format (no header, all integers unsigned 32-bit little-endian):
//   index:  entries {name bytes, NUL, offset from the start of the file, size}, sorted
//           byte-wise by name, ended by one NUL byte (an empty name)
//   data:   each resource's bytes at its entry's offset
// Names are the files' paths relative to the packed folder, with "/" between folders.
//
// Usage: resembed --output FILE [--depfile FILE] [--exclude GLOB]... FOLDER...
// Files and folders whose names begin with "." are left out, and so is every file whose
// name or relative path matches an --exclude pattern. When several folders hold the same
// name, the later folder's file is packed. The depfile names every file and folder read,
// so that adding, removing or changing a resource repacks the archive.

#include <fnmatch.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr uint64_t kMaxArchiveSize = 100000000;

struct Options
{
    std::string strOutput;
    std::string strDepfile;
    std::vector<std::string> excludes;
    std::vector<fs::path> folders;
};

bool IsExcluded(const Options& options, const std::string& strRelative, const std::string& strName)
{
    for (const auto& strPattern : options.excludes)
    {
        if (fnmatch(strPattern.c_str(), strName.c_str(), 0) == 0 ||
            fnmatch(strPattern.c_str(), strRelative.c_str(), FNM_PATHNAME) == 0)
            return true;
    }
    return false;
}

// Adds every file below folder to files (name -> path) and every folder read to deps.
void Collect(const Options& options, const fs::path& folder, const std::string& strPrefix,
             std::map<std::string, fs::path>& files, std::set<std::string>& deps)
{
    deps.insert(folder.string());
    std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
    for (const auto& entry : entries)
    {
        const std::string strName = entry.path().filename().string();
        if (strName.empty() || strName[0] == '.')
            continue;
        const std::string strRelative = strPrefix + strName;
        if (entry.is_directory())
            Collect(options, entry.path(), strRelative + "/", files, deps);
        else if (entry.is_regular_file() && !IsExcluded(options, strRelative, strName))
            files[strRelative] = entry.path();
    }
}

void PutLE32(std::string& out, uint32_t uValue)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((uValue >> (8 * i)) & 0xFF));
}

bool ReadWhole(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string DepfileEscape(const std::string& strPath)
{
    std::string out;
    for (char c : strPath)
    {
        if (c == ' ' || c == '#' || c == '\\')
            out.push_back('\\');
        if (c == '$')
            out.push_back('$');
        out.push_back(c);
    }
    return out;
}

bool WriteFileAtomically(const std::string& strPath, const std::string& data)
{
    const std::string strTemp = strPath + ".tmp";
    {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out)
        {
            std::remove(strTemp.c_str());
            return false;
        }
    }
    std::error_code error;
    fs::rename(strTemp, strPath, error);
    return !error;
}

int Fail(const std::string& strMessage)
{
    std::cerr << "resembed: " << strMessage << "\n";
    return 1;
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& strError)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strArg == "--output" && bHasValue)
            options.strOutput = argv[++i];
        else if (strArg == "--depfile" && bHasValue)
            options.strDepfile = argv[++i];
        else if (strArg == "--exclude" && bHasValue)
            options.excludes.emplace_back(argv[++i]);
        else if (strArg.rfind("--", 0) == 0)
        {
            strError = "unknown or incomplete option " + strArg;
            return false;
        }
        else
            options.folders.emplace_back(strArg);
    }
    if (options.strOutput.empty() || options.folders.empty())
    {
        strError = "usage: resembed --output FILE [--depfile FILE] [--exclude GLOB]... FOLDER...";
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string strError;
    if (!ParseArguments(argc, argv, options, strError))
        return Fail(strError);

    std::map<std::string, fs::path> files; // byte-wise order of the names
    std::set<std::string> deps;
    try
    {
        for (const auto& folder : options.folders)
        {
            if (!fs::is_directory(folder))
                return Fail("not a folder: " + folder.string());
            Collect(options, folder, "", files, deps);
        }
    }
    catch (const fs::filesystem_error& error)
    {
        return Fail(error.what());
    }

    uint64_t uIndexSize = 1;
    uint64_t uTotal = 0;
    for (const auto& [strName, path] : files)
    {
        uIndexSize += strName.size() + 9;
        std::error_code error;
        uTotal += fs::file_size(path, error);
    }
    // Refused before anything is read.
    if (uIndexSize + uTotal > kMaxArchiveSize)
        return Fail("the archive would exceed " + std::to_string(kMaxArchiveSize) + " bytes");

    std::string index;
    std::string data;
    uint64_t uOffset = uIndexSize;
    for (const auto& [strName, path] : files)
    {
        std::string content;
        if (!ReadWhole(path, content))
            return Fail("cannot read " + path.string());
        deps.insert(path.string());
        if (uOffset + content.size() > kMaxArchiveSize)
            return Fail("the archive would exceed " + std::to_string(kMaxArchiveSize) + " bytes");
        index += strName;
        index.push_back('\0');
        PutLE32(index, static_cast<uint32_t>(uOffset));
        PutLE32(index, static_cast<uint32_t>(content.size()));
        data += content;
        uOffset += content.size();
    }
    index.push_back('\0');

    if (!WriteFileAtomically(options.strOutput, index + data))
        return Fail("cannot write " + options.strOutput);

    if (!options.strDepfile.empty())
    {
        std::string depfile = DepfileEscape(options.strOutput) + ":";
        for (const auto& strDep : deps)
            depfile += " \\\n  " + DepfileEscape(strDep);
        depfile += "\n";
        if (!WriteFileAtomically(options.strDepfile, depfile))
            return Fail("cannot write " + options.strDepfile);
    }
    return 0;
}
