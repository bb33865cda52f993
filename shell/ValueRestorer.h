#pragma once

// Puts a variable back to the value it had when the restorer was made,
// however the scope ends (a return or an exception): a reader's throw flag
// around a load or a scan.
template <class T>
class ValueRestorer {
public:
    explicit ValueRestorer(T& value) : value_(value), saved_(value) {}
    ~ValueRestorer() { value_ = saved_; }
    ValueRestorer(const ValueRestorer&) = delete;
    ValueRestorer& operator=(const ValueRestorer&) = delete;

private:
    T& value_;
    T saved_;
};
