#pragma once
#include "data/EException.h"

// Errors of a SOAP call. Never caught inside the binding, never retried.

// The endpoint could not be reached, the connection broke, the receive time-out passed or the
// reply outgrew the size limit. Text: "<transport text> - URL:<url> - SOAPAction:<action>".
class ESoapTransport : public EException {
 public:
  using EException::EException;
};

// The provider answered with a SOAP fault; the text is the fault's text as sent.
class ESoapFault : public EException {
 public:
  using EException::EException;
};

// The reply could not be read as a SOAP envelope of the expected shape, or lacked a result the
// caller needs; the text describes what was wrong.
class ESoapReply : public EException {
 public:
  using EException::EException;
};

// A proxy could not be made or bound (for example useWSDL, which this binding refuses).
class ESoapProxy : public EException {
 public:
  using EException::EException;
};
