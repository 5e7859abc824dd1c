// Placeholder until the segmenter lands: the whole pending text is one message.
#include "output/segmenter.h"

int CutMessage(ReadSettings &, const char *, uint32_t textLength, MarkerList &markers,
               const ResourceTable &, uint32_t &length, MarkerList &message) {
    length = textLength;
    message = markers;
    ClearMarkerList(markers);
    return 0;
}
