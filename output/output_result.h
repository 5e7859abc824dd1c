// OutputResult: what the operations of the output stage report.
#pragma once

enum OutputResult : int {
    kOutputDone = 0,
    // A marker, an event record or room in the message buffer could not be had; each
    // operation says what it leaves behind then.
    kOutputFailed = -1,
    kOutputMasked = -2,  // the event mask leaves the kind out: nothing was made
};
