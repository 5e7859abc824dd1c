// The InstanceTable and every transition of an instance's life that is not message retrieval.
#include "interface/instance.h"

#include <new>

#include "platform/platform.h"

namespace {

TppInstance *gInstances[kInstanceSlots];
uint32_t gFirstUseMarker = 0x1234;

void FreePendingText(TppInstance &instance) {
    if (instance.pending.text) Release(instance.resources, instance.pending.text);
    instance.pending = PendingText{};
}

// Shared by StartText and AbandonText: only the scanner reset differs.
void RestartText(TppInstance &instance, bool fullReset) {
    FreePendingText(instance);
    FreeMarkerList(instance.markers, instance.resources);
    instance.scanner.Reset(fullReset);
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
    return gInstances[slot];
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
    if (gFirstUseMarker == 0x1234) {
        gFirstUseMarker = 0;
        for (auto &slot : gInstances) slot = nullptr;
    }
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        if (gInstances[slot]) continue;
        void *memory = platform::HeapAllocate(sizeof(TppInstance));
        if (!memory) continue;
        auto *instance = new (memory) TppInstance();
        bool installed = SetResources(*instance, callbacks, userData, count) == kTableInstalled;
        instance->settings = CreateSettings(instance->resources);
        if (installed && instance->settings) instance->state = Ready;
        if (instance->state != Ready) {
            DestroyInstance(instance);
            return TPP_E_OPEN;
        }
        gInstances[slot] = instance;
        return slot + 1;
    }
    return TPP_E_OPEN;
}

int32_t CloseInstance(int32_t handle) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    gInstances[handle - 1] = nullptr;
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
