// The voice generator's FourOpVoice, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/FourOpVoice.cpp"
