// The InstanceTable and every transition of an instance's life that is not message retrieval.
#include "interface/instance.h"

#include <atomic>
#include <new>

#include "platform/platform.h"

namespace {

// The InstanceTable. A slot is taken from its claim by an opening thread until its release by
// stdClose (or by the failed open), so no two opens ever get one slot; the claims and the
// first-use marker change only under the platform's lock. A look-up reads the instance without
// the lock: the open publishes it with a release store once it is whole.
std::atomic<TppInstance *> gInstances[kInstanceSlots];
bool gClaimed[kInstanceSlots];      // under the lock
uint32_t gFirstUseMarker = 0x1234;  // under the lock

// Claims the lowest free slot from slot `from` on; the slot, or -1 when every one is taken.
// The first claim of the process empties the table, as the first-use marker says.
int ClaimSlot(int from) {
    platform::InstanceTableGuard guard;
    if (gFirstUseMarker == 0x1234) {
        gFirstUseMarker = 0;
        for (int slot = 0; slot < kInstanceSlots; ++slot) {
            gInstances[slot].store(nullptr, std::memory_order_relaxed);
            gClaimed[slot] = false;
        }
    }
    for (int slot = from; slot < kInstanceSlots; ++slot)
        if (!gClaimed[slot]) {
            gClaimed[slot] = true;
            return slot;
        }
    return -1;
}

// Empties a claimed slot. With an instance given, only when the slot still holds it: of two
// closes of one handle racing, one finds it and the other does not. False: nothing released.
bool ReleaseSlot(int slot, TppInstance *instance) {
    platform::InstanceTableGuard guard;
    if (instance && !gInstances[slot].compare_exchange_strong(instance, nullptr, std::memory_order_acq_rel))
        return false;
    gClaimed[slot] = false;
    return true;
}

void FreePendingText(TppInstance &instance) {
    if (instance.pending.text) Release(instance.resources, instance.pending.text);
    instance.pending = PendingText{};
}

// Shared by StartText and AbandonText: only the scanner reset differs.
void RestartText(TppInstance &instance, bool fullReset) {
    FreePendingText(instance);
    FreeMarkerList(instance.markers, instance.resources);
    instance.scanner.Reset(fullReset);
    instance.markerPool.ReleaseBlocks();  // no marker is left between texts
    instance.input.Bind(instance.resources.userData[TPP_READ_TEXT],
                        Callback<TppReadTextFn>(instance.resources, TPP_READ_TEXT));
    instance.scanner.SetInput(&instance.input);
}

void DestroyInstance(TppInstance *instance) {
    if (instance->state == Reading || instance->state == Ended) AbandonText(*instance);
    DestroySettings(instance->resources, instance->settings);
    instance->settings = nullptr;
    FreePendingText(*instance);
    FreeMarkerList(instance->markers, instance->resources);
    instance->~TppInstance();  // the scanner frees its chunk through its own table copy
    platform::HeapRelease(instance);
}

}  // namespace

TppInstance *LookUp(int32_t handle) {
    uint32_t slot = static_cast<uint32_t>(handle) - 1;
    if (slot >= kInstanceSlots) return nullptr;
    return gInstances[slot].load(std::memory_order_acquire);
}

TableResult SetResources(TppInstance &instance, TppCallback *callbacks, void **userData, int32_t count) {
    if (count < TPP_MIN_TABLE_COUNT || !callbacks || !userData) return kTableRefused;
    for (int i = 0; i < TPP_TABLE_SIZE; ++i) {
        instance.resources.callbacks[i] = callbacks[i];
        instance.resources.userData[i] = userData[i];
    }
    instance.scanner.InstallResources(instance.resources);
    return HasMandatoryCallbacks(callbacks) ? kTableInstalled : kTableIncomplete;
}

int32_t OpenInstance(TppCallback *callbacks, void **userData, int32_t count) {
    for (int slot = ClaimSlot(0); slot >= 0; slot = ClaimSlot(slot + 1)) {
        void *memory = platform::HeapAllocate(sizeof(TppInstance));
        if (!memory) {
            ReleaseSlot(slot, nullptr);
            continue;
        }
        auto *instance = new (memory) TppInstance();
        bool installed = SetResources(*instance, callbacks, userData, count) == kTableInstalled;
        instance->settings = CreateSettings(instance->resources);
        if (installed && instance->settings) instance->state = Ready;
        if (instance->state != Ready) {
            DestroyInstance(instance);
            ReleaseSlot(slot, nullptr);
            return TPP_E_OPEN;
        }
        gInstances[slot].store(instance, std::memory_order_release);
        return slot + 1;
    }
    return TPP_E_OPEN;
}

int32_t CloseInstance(int32_t handle) {
    TppInstance *instance = LookUp(handle);
    if (!instance || !ReleaseSlot(handle - 1, instance)) return TPP_E_HANDLE;
    DestroyInstance(instance);
    return TPP_OK;
}

void StartText(TppInstance &instance) { RestartText(instance, true); }

void AbandonText(TppInstance &instance) { RestartText(instance, false); }

void ResetText(TppInstance &instance) {
    ReadSettings carried = *instance.settings;
    AbandonText(instance);
    instance.scanner.ApplyReadSettings(carried.spellMode, carried.spellOn, carried.pronOn, carried.readMode);
}
