// Random call sequences through the physics store's C interface, with live, zero, stale and made-up handles.
// Every input starts from an empty store and ends with phx3d_deinit.
#include "platform/phx3d/include/phx3d.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Quiet(const char*) {}
void NoAbort() { __builtin_trap(); } // the store must never abort

// Once the input runs out, Byte returns 0 and leaves p where it is, so a step that starts on the
// last bytes finishes with zero arguments and never reads past the buffer.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte() {
        if (n == 0) {
            return 0;
        }
        --n;
        return *p++;
    }
    // The bytes are taken high byte first, so 3f 80 00 00 gives 1.0f. No bit pattern is filtered
    // out, so NaN, infinities and denormals reach the store as well.
    float Float() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits = bits << 8 | Byte();
        }
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Braced initialisers are evaluated left to right, so the components take their bytes in
    // order; the arguments of a plain call have no such guarantee.
    phxVect3 Vect() { return phxVect3{Float(), Float(), Float()}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    phx3d_init();
    phx_set_custom_logger(&Quiet);
    phx_set_custom_abort_fn(&NoAbort);
    Reader r{data, size};
    // The leading 0 keeps the list non-empty, which the modulo in pick relies on, and keeps the
    // zero handle in play. Freeing does not remove an entry, so later steps can pick it stale.
    std::vector<phxHandle> handles{0};
    auto pick = [&]() -> phxHandle {
        const std::uint8_t b = r.Byte();
        if (b >= 0xf0) { // a made-up handle: random generation and index
            // The cast has to come before the shift: a byte promotes to int, which is too narrow
            // to shift by 32.
            return static_cast<phxHandle>(r.Byte()) << 32 | r.Byte();
        }
        return handles[b % handles.size()];
    };
    int steps = 0;
    while (r.n > 0 && steps++ < 4096) {
        // A selector of 47 gives 23, the one remainder without its own case, and so lands in
        // default.
        switch (r.Byte() % 24) {
        case 0: handles.push_back(phxWorldNew(phxWorldParam{r.Float(), 16, 16, 16}, r.Vect(), nullptr)); break;
        case 1: phxWorldFree(pick()); break;
        case 2: handles.push_back(phxColliderNewSphere(pick(), r.Float())); break;
        case 3: handles.push_back(phxColliderNewCylinder(pick(), r.Float(), r.Float())); break;
        case 4: handles.push_back(phxColliderNewAABB(pick(), r.Vect())); break;
        case 5: handles.push_back(phxBodyNewDynamic(pick(), pick())); break;
        case 6: handles.push_back(phxBodyNewStatic(pick(), pick())); break;
        case 7: phxBodyFree(pick()); break;
        case 8: (void)phxColliderFree(pick()); break;
        case 9: phxBodySetPosition(pick(), r.Vect()); break;
        case 10: (void)phxBodyGetPosition(pick()); break;
        case 11: phxBodySetForward3D(pick(), r.Vect()); (void)phxBodyGetForward3D(pick()); break;
        case 12: phxBodySetSleeping(pick(), r.Byte()); (void)phxBodyIsSleeping(pick()); break;
        case 13: (void)phxColliderGetBox(pick()); (void)phxColliderGetCenter(pick()); break;
        case 14: phxColliderSetSphereRadius(pick(), r.Float()); (void)phxColliderGetSphereRadius(pick()); break;
        case 15: (void)phxWorldAddBody(pick(), pick()); break;
        case 16: phxWorldRemoveBody(pick(), pick()); break;
        case 17: handles.push_back(phxWorldGetBody(pick(), r.Byte())); break;
        // Each call picks its own handle, so begin, tick and end may name different worlds or
        // things that are not worlds.
        case 18: phxWorldBeginTick(pick()); phxWorldTick(pick(), r.Float()); phxWorldEndTick(pick()); break;
        case 19: (void)phxBodyCanCollide(pick(), pick()); (void)phxBodyBoxCollision(pick(), pick()); break;
        case 20:
            phxColliderSetCollisionFlag(pick(), r.Byte());
            phxColliderSetCollisionMask(pick(), r.Byte());
            (void)phxColliderCanCollide(pick(), pick());
            break;
        case 21: handles.push_back(phxBodyGetCollider(pick())); (void)phxBodyGetType(pick()); break;
        case 22: (void)phxColliderSetIsContinuous(pick(), r.Byte()); phxColliderSetCenter(pick(), r.Vect()); break;
        default: (void)phxWorldSetCollisionHandler(pick(), nullptr); phxBodyStopMotion(pick()); break;
        }
        // A step adds at most one handle, so this triggers at 257: the 128 oldest after the zero
        // handle go and 129 remain. Their objects are not freed here.
        if (handles.size() > 256) {
            handles.erase(handles.begin() + 1, handles.begin() + 129);
        }
    }
    phx3d_deinit();
    return 0;
}
