// The voice generator's KorgVoices, built into this test program so that it can regenerate the banks.
#include "../../../tools/voicegen/KorgVoices.cpp"
