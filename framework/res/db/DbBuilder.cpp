/*
 * Runs a schema script against a new SQLite file named after the target plus ".build". The
 * connection is closed before the rename, and a failed script or rename removes the temporary
 * file. The file variant reads the whole script into memory first.
 */
#include "framework/res/db/DbBuilder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "framework/res/db/SqliteDatabase.h"

namespace orn {

bool BuildDatabase(std::string_view script, const std::string& outPath, std::string& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path out(outPath);
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    fs::path tmp = out;
    tmp += ".build";
    // A temporary file left by an interrupted run would make the script run on top of its tables.
    fs::remove(tmp, ec);
    bool ok = false;
    {
        // An empty source path: Open creates the new file instead of copying.
        SqliteDatabase db(tmp.string(), std::string());
        // Open copies its source only when the file is missing. With a zero-byte file already
        // there it skips the copy, and SQLite takes such a file as a new database.
        std::ofstream(tmp, std::ios::binary).flush();
        if (!db.Open()) {
            err = "cannot create " + tmp.string();
        } else {
            try {
                db.ExecuteScript(script);
                ok = true;
            } catch (const SqliteException& ex) {
                err = std::string(ex.what()) + " (" + std::to_string(ex.errcode) + ")";
            }
            db.Close();
        }
    }
    if (ok) {
        fs::rename(tmp, out, ec);
        if (ec) {
            err = "cannot rename to " + outPath + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

bool BuildDatabaseFromFile(const std::string& scriptPath, const std::string& outPath, std::string& err) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        err = "cannot read " + scriptPath;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return BuildDatabase(text.str(), outPath, err);
}

} // namespace orn
