/*
 * Turns a JSON description into a bundle in one pass: the text is read and parsed, its outer shape
 * is checked, then the assets are taken in order and handed to a BundleWriter. Faults in single
 * assets are counted instead of ending the run, so one run can report many of them. The writer is
 * asked to write only after the loop, and only when that count is zero.
 */
#include "platform/engine/assets/bundle/MkBundle.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/assets/bundle/BundleWriter.h"

namespace eng {

namespace {

constexpr const char* USAGE =
    "usage: skarn-mkbundle <description.json> <out.bundle>\n"
    "Builds a bundle file from a JSON description:\n"
    "  {\"assets\":[{\"name\":\"<asset>\",\"kind\":\"<kind>\",\"text\"|\"data\"|\"file\":...}]}\n"
    "  text: the payload as is; data: any JSON value, written compact; file: a path relative to the\n"
    "  description's folder, copied as bytes.\n";

// Only a failed open returns false. An empty file counts as read and leaves out empty: streaming
// zero characters sets the fail bit on ss, not on f, and ss.str() is still "".
bool ReadWhole(const std::filesystem::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

std::string Kinds() {
    std::string s;
    for (const auto& k : AssetKindNames())
        s += (s.empty() ? "" : ", ") + k;
    return s;
}

} // namespace

int MkBundleMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << USAGE << "Kinds: " << Kinds() << "\n";
        return 0;
    }
    if (args.size() != 2) {
        err << USAGE;
        return 2;
    }
    const std::filesystem::path descPath(args[0]);
    std::string text;
    if (!ReadWhole(descPath, text)) {
        err << "cannot read the description: " << args[0] << "\n";
        return 1;
    }
    // With exceptions turned off by the last argument, bad text yields a discarded value instead
    // of a throw.
    nlohmann::json d = nlohmann::json::parse(text, nullptr, false);
    if (d.is_discarded()) {
        err << args[0] << ": not valid JSON\n";
        return 1;
    }
    if (!d.is_object() || !d.contains("assets") || !d["assets"].is_array()) {
        err << args[0] << ": the description needs an \"assets\" array\n";
        return 1;
    }
    if (d["assets"].size() > BUNDLE_MAX_ASSETS) {
        err << args[0] << ": more than " << BUNDLE_MAX_ASSETS << " assets\n";
        return 1;
    }
    BundleWriter w;
    std::set<std::string> seen;
    int problems = 0;
    std::size_t i = 0;
    for (const auto& a : d["assets"]) {
        // i goes up for skipped assets too, so the number is the zero-based place in the array:
        // the third asset is reported as #2.
        const std::string where = args[0] + ": asset #" + std::to_string(i++);
        // a is const, and a const lookup must not be given a missing key, so contains comes before
        // each index.
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("kind") ||
            !a["kind"].is_string()) {
            err << where << ": needs \"name\" and \"kind\" texts\n";
            ++problems;
            continue;
        }
        const std::string name = a["name"].get<std::string>();
        const std::string kind = a["kind"].get<std::string>();
        // Name and kind faults do not end this asset's turn: an illegal name plus an unknown kind
        // adds 2 problems. Only legal names enter seen.
        if (!IsSafeAssetName(name)) {
            err << where << ": illegal name \"" << name
                << "\" (1-255 printable characters, no \"/\", \"\\\", \"..\")\n";
            ++problems;
        } else if (!seen.insert(name).second) {
            err << where << ": duplicate name \"" << name << "\"\n";
            ++problems;
        }
        if (!HasAssetKind(kind)) {
            err << where << ": unknown kind \"" << kind << "\" (known: " << Kinds() << ")\n";
            ++problems;
        }
        // Counts keys, not values, so "data": null is one source and its payload is the text null.
        // With 0 or 2 sources there is no single payload to check, so the asset is left here.
        int sources = a.contains("text") + a.contains("data") + a.contains("file");
        if (sources != 1) {
            err << where << ": give exactly one of \"text\", \"data\" or \"file\"\n";
            ++problems;
            continue;
        }
        std::string payload;
        if (a.contains("text")) {
            if (!a["text"].is_string()) {
                err << where << ": \"text\" must be a string\n";
                ++problems;
                continue;
            }
            payload = a["text"].get<std::string>();
        } else if (a.contains("data")) {
            payload = a["data"].dump();
        } else {
            if (!a["file"].is_string()) {
                err << where << ": \"file\" must be a path string\n";
                ++problems;
                continue;
            }
            // The base is the description's folder, not the working directory: x/desc.json with
            // icon.bin reads x/icon.bin.
            auto p = descPath.parent_path() / a["file"].get<std::string>();
            if (!ReadWhole(p, payload)) {
                err << where << ": cannot read file " << p.string() << "\n";
                ++problems;
                continue;
            }
        }
        if (payload.size() > BUNDLE_MAX_ENTRY_BYTES) {
            err << where << ": payload over 64 MiB\n";
            ++problems;
            continue;
        }
        if (kind == "scene") {
            std::string why;
            if (!CheckSceneDescription(payload, why)) {
                err << where << ": " << why << "\n";
                ++problems;
            }
        } else if (kind == "clip" || kind == "prefab" || kind == "curve") {
            // Unparsable text gives a discarded value, for which is_object is false, so broken
            // JSON and JSON of another type share one message.
            auto j = nlohmann::json::parse(payload, nullptr, false);
            if (!j.is_object()) {
                err << where << ": a \"" << kind << "\" payload must be a JSON object\n";
                ++problems;
            }
        }
        // An asset with a bad name or kind can still get here; the problem count keeps it from
        // being written.
        w.Add(name, kind, std::move(payload));
    }
    if (problems > 0) {
        err << problems << " problem(s); no bundle written\n";
        return 1;
    }
    std::string why;
    if (!w.Write(args[1], &why)) {
        err << "cannot write " << args[1] << ": " << why << "\n";
        return 1;
    }
    out << "wrote " << args[1] << " (" << d["assets"].size() << " assets)\n";
    return 0;
}

} // namespace eng
