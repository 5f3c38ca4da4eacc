/*
 * Makes every URL read fail at once with empty output and a fixed error.
 */
#include "framework/res/SqliteDatabase.h"

namespace orn {

bool SqliteDatabase::ReadUrlBlocking(const std::string& url, std::vector<std::uint8_t>& out, std::string& err) {
    (void)url;
    out.clear();
    err = "no web request available";
    return false;
}

} // namespace orn
