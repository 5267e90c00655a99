// The voice generator's FourOpBanks, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/FourOpBanks.cpp"
