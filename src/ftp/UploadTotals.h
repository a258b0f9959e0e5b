#pragma once
// Where the upload pool moves the size of each finished file, so that the progress shown for the
// next file starts from the bytes already done. Implemented by the engine around its progress
// adaptor; called by the pool's threads under the pool's totals lock (one caller at a time).
#include <cstdint>

class CUploadTotals {
public:
    virtual ~CUploadTotals() = default;
    // size goes into the done bytes; into the bytes that count for the speed only when the file
    // was really sent now (not when an earlier run had already uploaded it).
    virtual void AddFinishedFile(int64_t size, bool sent) = 0;
};
