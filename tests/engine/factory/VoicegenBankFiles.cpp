// The voice generator's BankFiles, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/BankFiles.cpp"
