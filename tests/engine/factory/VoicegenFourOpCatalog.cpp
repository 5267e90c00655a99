// The voice generator's FourOpCatalog, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/FourOpCatalog.cpp"
