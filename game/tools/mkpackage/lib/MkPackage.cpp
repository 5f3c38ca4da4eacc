/*
 * Turns a JSON description into one package ZIP. BuildPackage parses the description and hands
 * each section to a Builder, which reads the sources, checks names and gathers entries in memory;
 * the ZIP is written at the very end, so a fault in any section stops the build before that.
 * Files, bundles and clips come first because they feed the asset map and the index, then the
 * maps, then the index text, then the database. Each step returns false with its fault in the
 * builder's err, which BuildPackage copies out, and MkPackageMain turns the outcome into messages
 * and an exit code.
 */
#include "game/tools/mkpackage/lib/MkPackage.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "framework/res/db/DbBuilder.h"
#include "framework/res/files/ResFiles.h"
#include "framework/res/package/PackageWriter.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleWriter.h"

namespace skarn {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* USAGE =
    "usage: skarn-mkpackage <package.json> <out.pkg>\n"
    "Builds the client's installed package (a ZIP) from a JSON description:\n"
    "  {\n"
    "    \"files\":   [{\"name\": \"<res name>\", \"file\": \"<path>\"}],\n"
    "    \"bundles\": [{\"name\": \"<bundle>\", \"assets\": [{\"name\": \"<asset>\", \"kind\": \"<kind>\",\n"
    "                 \"text\" | \"data\" | \"file\": ...}]}],\n"
    "    \"clips\":   {\"bundle\": \"<bundle>\", \"config\": \"<sound config path>\"},\n"
    "    \"database\": \"<schema.sql path>\"\n"
    "  }\n"
    "Paths are relative to the description's folder. Files and bundles land under \"assets/res/\"; the\n"
    "package index \"bundle_info.txt\" (name:md5|length|compressed) and the maps \"asset_map.txt\"\n"
    "(asset:bundle) and \"bundle_map.txt\" are generated; \"clips\" adds a headless clip for every sound of\n"
    "the configuration (\"key|value\" lines, the value's \"name\" naming the clip); \"database\" builds\n"
    "\"assets/orn.db\" from the schema. Every name must be a safe resource name and unique.\n";

// Applied twice: to source files as they are read, and to finished resources in AddRes, since a
// bundle can outgrow the cap though each of its assets is under it.
constexpr std::uint64_t kMaxEntry = eng::BUNDLE_MAX_ENTRY_BYTES;

// Reads a file as raw bytes into `out`, which stays untouched on failure. An empty file is valid
// and gives an empty string.
bool ReadWhole(const fs::path& p, std::string& out, std::string& err) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        err = "missing file: " + p.string();
        return false;
    }
    // Checked before reading, so an oversized file is never loaded. When the size can't be
    // obtained, file_size returns the largest value of its type, so that case is refused here too.
    if (fs::file_size(p, ec) > kMaxEntry) {
        err = "file over the entry cap: " + p.string();
        return false;
    }
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    // A file that failed to open has its fail bit set without end-of-file, and is reported here.
    if (!f && !f.eof()) {
        err = "cannot read: " + p.string();
        return false;
    }
    out = ss.str();
    return true;
}

// State of one build. The name sets span all sections, so a clip may not reuse an asset name from
// "bundles", nor a bundle the name of a packaged file. After a false return, `err` holds the fault
// and the build is to be abandoned, as names and entries already added are not rolled back.
struct Builder {
    fs::path base;
    std::vector<orn::PackageEntry> entries;
    orn::PackageIndex index;
    std::string assetMap;
    std::string bundleMap;
    std::set<std::string> resNames;
    std::set<std::string> assetNames;
    std::string err;

    // Also establishes that `j` is an object, which the callers rely on for their later lookups.
    // The contains test has to come first: indexing a const JSON object with an absent key is
    // undefined behaviour.
    bool Name(const Json& j, const char* what, std::string& name) {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
            err = std::string(what) + " without a name";
            return false;
        }
        name = j["name"].get<std::string>();
        if (!orn::IsSafeResName(name)) {
            err = std::string("unsafe ") + what + " name: " + name;
            return false;
        }
        return true;
    }
    bool AddRes(const std::string& name, std::string bytes) {
        if (!resNames.insert(name).second) {
            err = "duplicate resource: " + name;
            return false;
        }
        if (bytes.size() > kMaxEntry) {
            err = "resource over the entry cap: " + name;
            return false;
        }
        // Indexed before the move on the next line, which leaves `bytes` without its content.
        index.Add(name, bytes);
        entries.push_back({"assets/res/" + name, std::move(bytes), false});
        return true;
    }
    bool Files(const Json& list) {
        if (!list.is_array()) return Fail("\"files\" is not a list");
        for (const Json& f : list) {
            std::string name, bytes;
            if (!Name(f, "file", name)) return false;
            if (!f.contains("file") || !f["file"].is_string()) return Fail("file without a path: " + name);
            if (!ReadWhole(base / f["file"].get<std::string>(), bytes, err)) return false;
            if (!AddRes(name, std::move(bytes))) return false;
        }
        return true;
    }
    // Adds one asset to the open bundle writer and its line to the asset map: asset "hero" in
    // bundle "units" appends "hero:units".
    bool Asset(eng::BundleWriter& w, const std::string& bundle, const Json& a) {
        std::string name;
        if (!Name(a, "asset", name)) return false;
        if (!assetNames.insert(name).second) return Fail("duplicate asset: " + name);
        if (!a.contains("kind") || !a["kind"].is_string()) return Fail("asset without a kind: " + name);
        std::string payload;
        // The first usable source wins: text, then data, then file. A "text" that is not a string
        // is passed over, so the asset can still take its payload from "data".
        if (a.contains("text") && a["text"].is_string()) {
            payload = a["text"].get<std::string>();
        } else if (a.contains("data")) {
            // Any JSON value is allowed and is stored as compact text. Object keys come out
            // sorted, so {"b":1,"a":2} is stored as {"a":2,"b":1} and the order in the description
            // does not affect the bytes.
            payload = a["data"].dump();
        } else if (a.contains("file") && a["file"].is_string()) {
            if (!ReadWhole(base / a["file"].get<std::string>(), payload, err)) return false;
        } else {
            return Fail("asset without text, data or file: " + name);
        }
        w.Add(name, a["kind"].get<std::string>(), std::move(payload));
        assetMap += name + ":" + bundle + "\n";
        return true;
    }
    bool Bundle(const std::string& name, eng::BundleWriter& w, std::size_t assets) {
        if (assets > eng::BUNDLE_MAX_ASSETS) return Fail("too many assets in bundle: " + name);
        std::string werr;
        std::string bytes = w.Bytes(&werr);
        // Empty output is the writer's failure signal; `werr` carries its reason.
        if (bytes.empty()) return Fail("cannot write bundle " + name + ": " + werr);
        return AddRes(name, std::move(bytes));
    }
    bool Bundles(const Json& list) {
        if (!list.is_array()) return Fail("\"bundles\" is not a list");
        for (const Json& b : list) {
            std::string name;
            if (!Name(b, "bundle", name)) return false;
            if (!b.contains("assets") || !b["assets"].is_array())
                return Fail("bundle without assets: " + name);
            eng::BundleWriter w;
            for (const Json& a : b["assets"])
                if (!Asset(w, name, a)) return false;
            if (!Bundle(name, w, b["assets"].size())) return false;
        }
        return true;
    }
    // Builds one bundle from the sound configuration, sending a made-up JSON asset per sound
    // through Asset, so clips obey the same naming and uniqueness rules as described assets. Two
    // sounds that resolve to the same clip name therefore stop the build.
    bool Clips(const Json& c) {
        std::string bundle, text;
        if (!c.is_object() || !c.contains("bundle") || !c["bundle"].is_string() || !c.contains("config") ||
            !c["config"].is_string())
            return Fail("\"clips\" needs a bundle and a config");
        bundle = c["bundle"].get<std::string>();
        if (!orn::IsSafeResName(bundle)) return Fail("unsafe bundle name: " + bundle);
        if (!ReadWhole(base / c["config"].get<std::string>(), text, err)) return false;
        eng::BundleWriter w;
        std::size_t n = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // getline strips the newline but leaves the carriage return of a file with Windows
            // line ends.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t bar = line.find('|');
            // Skips blank lines, lines without a bar and the header row, whose first column is
            // exactly "key". A row starting "key_1|" is kept, because the whole text before the
            // bar is compared.
            if (line.empty() || bar == std::string::npos || line.compare(0, bar, "key") == 0) continue;
            // Parsed without exceptions: a broken value becomes a discarded one, which is not an
            // object, so the clip keeps the row's key. Thus `shot|{"name":"bang"}` gives clip
            // "bang", while `shot|5` gives "shot".
            Json v = Json::parse(line.substr(bar + 1), nullptr, false);
            std::string clip = line.substr(0, bar);
            if (v.is_object() && v.contains("name") && v["name"].is_string())
                clip = v["name"].get<std::string>();
            Json asset = {{"name", clip},
                          {"kind", "clip"},
                          {"data", {{"length", 1.0}, {"frequency", 44100}, {"channels", 2}}}};
            if (!Asset(w, bundle, asset)) return false;
            ++n;
        }
        return Bundle(bundle, w, n);
    }
    // Builds the database into a temporary file, reads it back and packs it. `outDir` must already
    // exist.
    bool Database(const Json& d, const fs::path& outDir) {
        if (!d.is_string()) return Fail("\"database\" is not a path");
        const fs::path schema = base / d.get<std::string>();
        std::error_code ec;
        if (!fs::is_regular_file(schema, ec)) return Fail("missing file: " + schema.string());
        // Built beside the output: the tool writes nowhere else.
        const fs::path tmp = outDir / ".skarn-mkpackage-orn.db";
        std::string dberr, bytes;
        if (!orn::BuildDatabaseFromFile(schema.string(), tmp.string(), dberr))
            return Fail("database not built: " + dberr);
        const bool ok = ReadWhole(tmp, bytes, err);
        // Removed before the read result is looked at, so the temporary file goes away when
        // reading failed as well.
        fs::remove(tmp, ec);
        if (!ok) return false;
        // Pushed directly instead of through AddRes: the database sits outside "assets/res/" and
        // is not listed in the package index.
        entries.push_back({"assets/orn.db", std::move(bytes), true});
        return true;
    }
    bool Fail(std::string e) {
        err = std::move(e);
        return false;
    }
};

} // namespace

bool BuildPackage(const std::string& descPath, const std::string& outPath, std::string& err) {
    std::string text;
    if (!ReadWhole(descPath, text, err)) return false;
    Json d = Json::parse(text, nullptr, false);
    if (d.is_discarded() || !d.is_object()) {
        err = descPath + ": not a JSON object";
        return false;
    }
    // Refusing unknown keys catches a misspelt section, such as "file" for "files", which would
    // otherwise be silently left out of the package.
    for (const auto& [key, _] : d.items()) {
        if (key != "files" && key != "bundles" && key != "clips" && key != "database") {
            err = "unknown key: " + key;
            return false;
        }
    }
    Builder b;
    // Empty for a bare file name, in which case the listed paths resolve against the working
    // directory.
    b.base = fs::path(descPath).parent_path();
    // The comma expression copies the builder's fault to the caller's `err` and then yields false
    // as the return value.
    if (d.contains("files") && !b.Files(d["files"])) return err = b.err, false;
    if (d.contains("bundles") && !b.Bundles(d["bundles"])) return err = b.err, false;
    if (d.contains("clips") && !b.Clips(d["clips"])) return err = b.err, false;
    // The maps are files of the package too, listed in its index.
    if (!b.AddRes("asset_map.txt", b.assetMap) || !b.AddRes("bundle_map.txt", b.bundleMap))
        return err = b.err, false;
    // Taken after the maps were added so that their rows are in it. The index can't list itself,
    // hence the direct push.
    b.entries.push_back({"assets/res/bundle_info.txt", b.index.Text(), false});
    std::error_code ec;
    const fs::path out(outPath);
    const fs::path outDir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    // Needed before Database, which creates its temporary file in this folder.
    fs::create_directories(outDir, ec);
    if (d.contains("database") && !b.Database(d["database"], outDir)) return err = b.err, false;
    return orn::WritePackageZip(outPath, b.entries, err);
}

// Help goes to `out` when it was asked for; the same text goes to `err` when the argument count is
// wrong.
int MkPackageMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << USAGE;
        return 0;
    }
    if (args.size() != 2) {
        err << USAGE;
        return 2;
    }
    std::string fault;
    if (!BuildPackage(args[0], args[1], fault)) {
        err << "skarn-mkpackage: " << fault << "\n";
        return 1;
    }
    out << "wrote " << args[1] << "\n";
    return 0;
}

} // namespace skarn
