#pragma once
// A flag that ends every wait of the store's connections at once: the host raises it when it is
// ending and will not wait for a server any longer. Everything a connection waits on (connecting,
// a statement's answer) also watches this flag's descriptor, so a raised flag wakes it in the
// middle of a wait. Raise() only writes to an event descriptor, so a signal handler may call it.
class StoreInterrupt {
public:
    StoreInterrupt();  // throws StoreError when the system gives no event descriptor
    ~StoreInterrupt();
    StoreInterrupt(const StoreInterrupt&) = delete;
    StoreInterrupt& operator=(const StoreInterrupt&) = delete;

    void Raise();
    void Clear();
    bool Raised() const;
    int Fd() const { return fd_; }  // readable while raised

private:
    int fd_ = -1;
};
