/*
 * Creates the database slot and finds the concrete DB again by a dynamic cast, throwing when the
 * slot is empty or holds another type.
 */
#include "framework/res/db/DBAppFactory.h"

#include "framework/core/app/App.h"
#include "framework/core/app/Exception.h"
#include "framework/res/db/DB.h"

namespace orn {

std::unique_ptr<IDBSlot> MakeDBSlot(const std::string& dbPath, const std::string& srcDbPath) {
    return std::make_unique<orn::DB>(dbPath, srcDbPath);
}

orn::DB& App::DB() {
    auto* db = dynamic_cast<orn::DB*>(Require().GetDB());
    if (db == nullptr) throw NullReferenceError("the application has no database");
    return *db;
}

} // namespace orn
