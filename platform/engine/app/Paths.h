#pragma once
// Application paths of the current host; all lie under HostConfig::rootDir (the package archive unless
// HostConfig::packageArchive names another) and the directories exist from host start:
//   persistentDataPath   <root>/persistent
//   temporaryCachePath   <root>/cache
//   dataPath             <root>/data          (shipped data; built-in resources under data/resources)
//   packageArchivePath   <root>/package.zip   (the installed package archive; a file, may be absent)
//   streamingAssetsPath  "jar:file://<package archive>!/assets"
// Main thread only (the strings are fixed for the host's life, so copies may go to workers).
#include <string>

namespace eng {

class Paths {
public:
    static const std::string& rootPath();
    static const std::string& persistentDataPath();
    static const std::string& temporaryCachePath();
    static const std::string& dataPath();
    static const std::string& packageArchivePath();
    static const std::string& streamingAssetsPath();
};

} // namespace eng
