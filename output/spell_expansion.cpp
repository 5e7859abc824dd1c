// Placeholder until the spelled-character expansion lands.
#include "output/spell_expansion.h"

void ExpandSpelledText(PendingText &, MarkerList &, const ResourceTable &) {}
