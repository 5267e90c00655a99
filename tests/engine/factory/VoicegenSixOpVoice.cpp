// The voice generator's SixOpVoice, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/SixOpVoice.cpp"
