#include "engine/base/CEngineEvent.h"

// 12000 is the toolkit's first user event number; the toolkit numbers its own types from 10000
// upwards and never gets near it.
const wxEventTypeTag<CEngineEvent> EVT_ENGINE_REPORT(kEngineReportEventType);
const wxEventTypeTag<CEngineEvent> EVT_ENGINE_QUESTION(wxNewEventType());

CEngineEvent::CEngineEvent(wxEventType type, int id) : wxEvent(id, type) {}

CEngineEvent::CEngineEvent(const CEngineEvent& other)
    : wxEvent(other),
      code(other.code),
      item_done(other.item_done),
      overall_done(other.overall_done),
      item_total(other.item_total),
      overall_total(other.overall_total),
      rate_bytes(other.rate_bytes),
      name(other.name.Clone()),
      index(other.index),
      count(other.count),
      text(other.text.Clone()),
      offer_report(other.offer_report),
      needs_answer(other.needs_answer),
      extra(other.extra),
      failure(other.failure)
{
}
