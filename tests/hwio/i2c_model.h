// A 16-bit I/O expander on the bit-banged bus (registers as the part's data
// sheet: inputs 0-1, outputs 2-3, polarity 4-5, configuration 6-7), driven
// only by the line levels the GPIO tree shows it, and a passive decoder of
// the same lines.
#pragma once

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

namespace camtest {

class I2cExpanderModel {
  public:
    I2cExpanderModel(int scl, int sda, uint8_t address = 0x20);

    int scl() const { return scl_; }
    int sda() const { return sda_; }

    // Called by the tree (under its lock) after every change of either pin
    // with the levels the master leaves them at (-1 when not exported).
    void Lines(int scl, int sda_driven);
    // True while the device pulls the pin low.
    bool HoldsLow(int gpio) const;

    // Registers and presence; set by the test before a transaction.
    void SetPresent(bool present);
    void SetRegister(int reg, uint8_t value);
    uint8_t Register(int reg);

    // What went over the bus, in the words of sigrok's I2C decoder:
    // "Start", "Start repeated", "Address write: 20", "Address read: 20",
    // "Data write: 02", "Data read: 5A", "ACK", "NACK", "Stop".
    std::vector<std::string> Trace();
    void ClearTrace();
    // The line history as a value change dump, one step per change.
    std::string Vcd();

  private:
    void Step(int scl, int sda);
    void Decode(int old_scl, int old_sda, int scl, int sda);
    void Device(int old_scl, int old_sda, int scl, int sda);
    void LoadByte();

    const int scl_, sda_;
    const uint8_t address_;
    mutable std::mutex lock_;
    bool present_ = true;
    uint8_t regs_[8] = {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF};

    int line_scl_ = -1, line_sda_ = -1;
    std::vector<std::pair<int, int>> history_;

    // Device state.
    enum class Mode { kIdle, kReceive, kTransmit } mode_ = Mode::kIdle;
    bool hold_ = false;
    bool ack_phase_ = false;
    bool reading_ = false;
    bool master_ack_ = false;
    int bits_ = 0;
    int byte_index_ = 0;
    uint8_t shift_ = 0;
    uint8_t pointer_ = 0;
    uint8_t out_byte_ = 0;

    // Decoder state.
    bool in_transfer_ = false;
    bool decode_read_ = false;
    int dec_bits_ = 0;
    int dec_byte_ = 0;
    unsigned dec_shift_ = 0;
    std::vector<std::string> trace_;
};

}  // namespace camtest
