/*
 * Gives engine objects their ids from the current host and passes destruction requests on to it.
 */
#include "platform/engine/scene/Object.h"

#include "platform/engine/host/HostImpl.h"

namespace eng {

namespace {
// Without a current host the id is 0, so such objects share it.
int NextId()
{
    Host* h = Host::CurrentOrNull();
    return h ? h->impl().nextInstanceId++ : 0;
}
} // namespace

Object::Object() : instanceId_(NextId()), name_() {}

// The name is copied, but the id is fresh.
Object::Object(const Object& o) : Tracked(o), instanceId_(NextId()), name_(o.name_) {}

Object::~Object() = default;

void Destroy(Object* obj, float delaySeconds)
{
    if (!obj)
        return;
    ENG_MAIN_THREAD();
    CurrentImpl().QueueDestroy(obj, delaySeconds);
}

void DestroyImmediate(Object* obj)
{
    if (!obj)
        return;
    ENG_MAIN_THREAD();
    CurrentImpl().DestroyNow(obj);
}

} // namespace eng
