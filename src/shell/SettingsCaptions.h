#pragma once
// The captions of a record type as the settings object holds them, or the
// defaults when no settings object exists (before start-up finished).
#include "core/ParamL.h"
#include "core/RecordTypes.h"

namespace shell {

template <class Record>
Record CaptionsOf(Record TParamL::*member) {
    return ParamL ? ParamL->*member : DefaultCaptions<Record>();
}

}  // namespace shell
