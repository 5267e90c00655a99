// The voice generator's SixOpCatalog, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/SixOpCatalog.cpp"
