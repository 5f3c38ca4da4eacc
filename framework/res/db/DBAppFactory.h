#pragma once
// The application's database slot filled with the real DB. A composition root that combines several
// libraries' factories derives from this one (or calls MakeDBSlot) in its own factory. App::DB() is defined
// beside it.
#include <memory>
#include <string>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"

namespace orn {

std::unique_ptr<IDBSlot> MakeDBSlot(const std::string& dbPath, const std::string& srcDbPath);

class DBAppFactory : public AppFactory {
public:
    std::unique_ptr<IDBSlot> MakeDB(const std::string& dbPath, const std::string& srcDbPath) override {
        return MakeDBSlot(dbPath, srcDbPath);
    }
};

} // namespace orn
