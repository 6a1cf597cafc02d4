// Commands of the reference system server.  They lie above every command
// family of the system request channel (101..838 and the device commands
// from 1001), so a real request never lands on one of them.
#pragma once

enum ReferenceCommand {
    kRefPing = 9001,       // result 0, no data
    kRefDeviceTime = 9002, // local time "YYYY-MM-DD hh:mm:ss" in the slot, flag 1
    kRefUpper = 9003,      // the request data upper-cased (ASCII) back in the slot
    kRefSilent = 9004,     // never answered: for time-outs
    kRefDelayed = 9005,    // answered after `flag` milliseconds (at most 10 s), others meanwhile
    kRefGetConfig = 9006,  // flag 1: the stored XML document, flag 1; flag 0: result -1
    kRefFail = 9007,       // result = flag when negative, else -5; no data
    kRefSetConfig = 9008,  // stores the well-formed XML document of the request (flag 1)
};

// Document the server starts with (9006).
constexpr const char kRefDefaultConfig[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<IPCConfig><SystemConfig><DeviceName>camera</DeviceName>"
    "<DeviceID>1</DeviceID></SystemConfig></IPCConfig>\n";
