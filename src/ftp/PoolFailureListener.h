#pragma once
// The first failure of an upload pool's job, for whoever runs the job (the engine turns it into
// its error report). Called once per pool, on one of the pool's threads, after the pool has
// paused itself; the receiver resumes and cancels the job. Implementations only post reports.
#include <wx/string.h>

enum PoolFailure : int {
    POOL_FAILED_TRANSFER,     // an upload or removal could not go on (lost connection, refused)
    POOL_FAILED_PERMISSIONS,  // setting a permission failed
};

class CPoolFailureListener {
public:
    virtual ~CPoolFailureListener() = default;
    virtual void OnPoolFailure(PoolFailure failure, const wxString& message) = 0;
};
