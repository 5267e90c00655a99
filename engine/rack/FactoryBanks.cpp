#include "rack/FactoryBanks.h"

#include <string>

namespace tx816 {

namespace {

constexpr std::array<const char*, 32> rackNames{
    "AC.PNO 1.1", "STRGS  2.1", "P.ORG  3.1", "VOICE  4.1", "TRMPT  5.1", "E.PNO  6.1", "CELLO  7.1", "E.ORG  8.1",
    "E.HORN 9.1", "PCSYN 10.1", "FMPNO 11.1", "TRIGL 12.1", "E.PNO 13.1", "E.PNO 14.1", "STGSM 15.1", "PLUK  16.1",
    "A.PNO 17.1", "B.TBS 18.1", "DINGL 19.1", "P.SYN 20.1", "STRGS 21.1", "TRBNE 22.1", "CELLO 23.1", "AFMAL 24.1",
    "P.ICE 25.1", "FLCLD 26.1", "GL.WC.27.1", "HARPS 28.1", "CLAV. 29.1", "VIBES 30.1", "DB.HP.31.1", "BLTRE 32.1"};

// Placeholder module voice until the embedded banks are in place: one sine carrier.
dx7::Patch placeholderVoice(int rack, int module) {
    dx7::Patch p;
    for (int k = 0; k < 6; ++k) {
        auto* op = &p.data[static_cast<std::size_t>(21 * k)];
        for (int i = 0; i < 7; ++i) op[i] = 99;
        op[8] = 39;
        op[18] = 1;
        op[20] = 7;
        op[16] = k == 5 ? 99 : 0;
    }
    for (int i = 126; i < 130; ++i) p.data[static_cast<std::size_t>(i)] = 99;
    for (int i = 130; i < 134; ++i) p.data[static_cast<std::size_t>(i)] = 50;
    p.data[137] = 35;
    p.data[144] = 24;
    if (module == 0) {
        p.setName(rackNames[static_cast<std::size_t>(rack)]);
    } else {
        std::string suffix = std::to_string(rack + 1) + "." + std::to_string(module + 1);
        std::string prefix = rack == 0 && module == 2 ? "PNO.B" : "LAYER";
        prefix.resize(10 - suffix.size(), ' ');
        p.setName(prefix + suffix);
    }
    return p;
}

} // namespace

const std::array<std::vector<dx7::Patch>, 8>& factoryBanks() {
    static const std::array<std::vector<dx7::Patch>, 8> banks = [] {
        std::array<std::vector<dx7::Patch>, 8> lists;
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < 32; ++k) lists[static_cast<std::size_t>(m)].push_back(placeholderVoice(k, m));
        return lists;
    }();
    return banks;
}

const std::vector<Rack>& factoryRacks() {
    static const std::vector<Rack> racks = [] {
        const auto& banks = factoryBanks();
        std::vector<Rack> list;
        for (std::size_t k = 0; k < 32; ++k) {
            Rack rack;
            for (std::size_t m = 0; m < 8; ++m)
                if (k < banks[m].size()) rack.layers[m].voice = banks[m][k];
            if (k < banks[0].size()) rack.setName(banks[0][k].name());
            list.push_back(rack);
        }
        return list;
    }();
    return racks;
}

const std::vector<BankFile>& allFactoryBankFiles() {
    static const std::vector<BankFile> files;
    return files;
}

} // namespace tx816
