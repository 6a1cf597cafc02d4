/*
 * Models an I2C I/O expander and a bus decoder side by side, both driven by nothing but changes of
 * two line levels. Lines merges the master's level with the device's own pull, and Step turns a
 * changed pair into a history entry, a decoder step and a device step. The device answers by
 * setting hold_, which the GPIO tree reads back through HoldsLow. Public calls that touch changing
 * state take the model's lock; the private steps expect it held.
 */
#include "i2c_model.h"

#include <stdio.h>

namespace camtest {

I2cExpanderModel::I2cExpanderModel(int scl, int sda, uint8_t address) : scl_(scl), sda_(sda), address_(address) {}

bool I2cExpanderModel::HoldsLow(int gpio) const {
    std::lock_guard<std::mutex> hold(lock_);
    return gpio == sda_ && hold_;
}

// Looked at on the next start condition only, so a transaction already running is not cut short.
void I2cExpanderModel::SetPresent(bool present) {
    std::lock_guard<std::mutex> hold(lock_);
    present_ = present;
}

void I2cExpanderModel::SetRegister(int reg, uint8_t value) {
    std::lock_guard<std::mutex> hold(lock_);
    regs_[reg & 7] = value;
}

uint8_t I2cExpanderModel::Register(int reg) {
    std::lock_guard<std::mutex> hold(lock_);
    return regs_[reg & 7];
}

std::vector<std::string> I2cExpanderModel::Trace() {
    std::lock_guard<std::mutex> hold(lock_);
    return trace_;
}

void I2cExpanderModel::ClearTrace() {
    std::lock_guard<std::mutex> hold(lock_);
    trace_.clear();
    history_.clear();
    if (line_scl_ >= 0) history_.push_back({line_scl_, line_sda_});
}

void I2cExpanderModel::Lines(int scl, int sda_driven) {
    std::lock_guard<std::mutex> hold(lock_);
    scl = scl < 0 ? 1 : scl;  // an unexported pin floats high on the pull-up
    sda_driven = sda_driven < 0 ? 1 : sda_driven;
    // SDA is high only when neither side pulls it low. The first step may flip hold_, which is why
    // the expression is worked out again below.
    Step(scl, sda_driven && !hold_);
    // What the device drives in answer shows as a step of its own.
    Step(scl, sda_driven && !hold_);
}

void I2cExpanderModel::Step(int scl, int sda) {
    if (scl == line_scl_ && sda == line_sda_) return;
    const int old_scl = line_scl_ < 0 ? scl : line_scl_;
    const int old_sda = line_sda_ < 0 ? sda : line_sda_;
    line_scl_ = scl;
    line_sda_ = sda;
    history_.push_back({scl, sda});
    Decode(old_scl, old_sda, scl, sda);
    Device(old_scl, old_sda, scl, sda);
}

// The decoder watches the wires only, as a logic analyser would.
void I2cExpanderModel::Decode(int old_scl, int old_sda, int scl, int sda) {
    char text[32];
    if (old_scl && scl && old_sda && !sda) {
        trace_.push_back(in_transfer_ ? "Start repeated" : "Start");
        in_transfer_ = true;
        dec_bits_ = 0;
        dec_byte_ = 0;
        dec_shift_ = 0;
        return;
    }
    if (old_scl && scl && !old_sda && sda) {
        // The master's set-up before a start can raise SDA while SCL is high; outside a transfer
        // that is not traced as a Stop.
        if (in_transfer_) trace_.push_back("Stop");
        in_transfer_ = false;
        return;
    }
    if (!in_transfer_ || old_scl || !scl) return;
    // Rising clock: one bit.
    if (dec_bits_ < 8) {
        dec_shift_ = (dec_shift_ << 1) | static_cast<unsigned>(sda);
        if (++dec_bits_ < 8) return;
        // The first byte holds seven address bits and the direction: 0x41 reads as address 20 with
        // the read bit set.
        if (dec_byte_ == 0) {
            decode_read_ = dec_shift_ & 1;
            snprintf(text, sizeof text, "Address %s: %02X", decode_read_ ? "read" : "write", dec_shift_ >> 1);
        } else {
            snprintf(text, sizeof text, "Data %s: %02X", decode_read_ ? "read" : "write", dec_shift_ & 0xFF);
        }
        trace_.push_back(text);
        return;
    }
    trace_.push_back(sda ? "NACK" : "ACK");
    dec_bits_ = 0;
    dec_shift_ = 0;
    ++dec_byte_;
}

void I2cExpanderModel::LoadByte() {
    out_byte_ = regs_[pointer_ & 7];
    bits_ = 0;
    // The top bit goes on the line at once, while the clock is still low; a 0 is a pull, a 1 a
    // release.
    hold_ = !((out_byte_ >> 7) & 1);
}

// The device changes SDA only while SCL is low, as the part does.
void I2cExpanderModel::Device(int old_scl, int old_sda, int scl, int sda) {
    if (old_scl && scl && old_sda && !sda) {  // start
        // An absent device sits out until the next start. pointer_ is left alone: a read picks its
        // register in an earlier transfer, and the choice must survive the stop and start between.
        mode_ = present_ ? Mode::kReceive : Mode::kIdle;
        hold_ = false;
        ack_phase_ = false;
        bits_ = 0;
        shift_ = 0;
        byte_index_ = 0;
        return;
    }
    if (old_scl && scl && !old_sda && sda) {  // stop
        mode_ = Mode::kIdle;
        hold_ = false;
        ack_phase_ = false;
        return;
    }
    if (mode_ == Mode::kIdle || old_scl == scl) return;
    if (scl) {  // rising: sample
        if (mode_ == Mode::kReceive && !ack_phase_ && bits_ < 8) {
            shift_ = static_cast<uint8_t>((shift_ << 1) | sda);
            ++bits_;
        } else if (mode_ == Mode::kTransmit) {
            if (ack_phase_)
                master_ack_ = sda == 0;
            else
                ++bits_;
        }
        return;
    }
    // Falling clock.
    if (mode_ == Mode::kReceive) {
        if (ack_phase_) {
            hold_ = false;
            ack_phase_ = false;
            bits_ = 0;
            shift_ = 0;
            // byte_index_ has already moved on, so 1 means the address byte was just acknowledged;
            // for a read the first data bit must be out before the clock rises.
            if (byte_index_ == 1 && reading_) {
                mode_ = Mode::kTransmit;
                LoadByte();
            }
            return;
        }
        if (bits_ < 8) return;
        const uint8_t byte = shift_;
        if (byte_index_ == 0) {
            // Going idle without a pull leaves SDA high, which the master sees as no acknowledge.
            if ((byte >> 1) != address_) {
                mode_ = Mode::kIdle;
                return;
            }
            reading_ = byte & 1;
        } else if (byte_index_ == 1) {
            pointer_ = byte & 7;
        } else {
            if (pointer_ >= 2) regs_[pointer_] = byte;  // the input ports are read-only
            pointer_ ^= 1;  // the pointer toggles within a register pair
        }
        ++byte_index_;
        hold_ = true;  // acknowledge
        ack_phase_ = true;
        return;
    }
    // Transmitting.
    if (ack_phase_) {
        ack_phase_ = false;
        // After an acknowledge the other register of the pair follows; without one SDA is
        // released, so the master can form its stop.
        if (master_ack_) {
            pointer_ ^= 1;
            LoadByte();
        } else {
            mode_ = Mode::kIdle;
            hold_ = false;
        }
        return;
    }
    if (bits_ >= 8) {
        hold_ = false;  // the master acknowledges
        ack_phase_ = true;
        master_ack_ = false;
        return;
    }
    // bits_ bits have been sampled, so the next is bit 7 - bits_: for 0x96 after one bit that is
    // bit 6, a 0, and the line is held.
    hold_ = !((out_byte_ >> (7 - bits_)) & 1);
}

std::string I2cExpanderModel::Vcd() {
    std::lock_guard<std::mutex> hold(lock_);
    std::string out =
        "$timescale 1 us $end\n$scope module bus $end\n$var wire 1 ! scl $end\n$var wire 1 \" sda $end\n"
        "$upscope $end\n$enddefinitions $end\n";
    int scl = -1, sda = -1;
    long t = 0;
    for (const auto& h : history_) {
        out += "#" + std::to_string(t) + "\n";
        if (h.first != scl) out += std::to_string(h.first) + "!\n";
        if (h.second != sda) out += std::to_string(h.second) + "\"\n";
        scl = h.first;
        sda = h.second;
        // Steps are spaced evenly, not by real time; the timestamp after the loop gives the last
        // level a width.
        t += 10;
    }
    out += "#" + std::to_string(t) + "\n";
    return out;
}

}  // namespace camtest
