// Placeholder until the output encoding lands: the text goes out as it is.
#include "output/encoding.h"

int MapCharacters(MessageFrame &, Marker *) { return 0; }
int InsertControlCodes(MessageFrame &, Marker *) { return 0; }
