#pragma once
// Short builders for the service declarations (implementation files only).
#include "gateways/soap/SoapService.h"

namespace soap::declare {

inline ParamInfo p(const char* wireName, const char* type = "string", const char* item = "") {
  return {QString::fromUtf8(wireName), QString::fromUtf8(type), QString::fromUtf8(item)};
}

// An operation whose wire name is its name.
inline OperationInfo op(const char* name, std::vector<ParamInfo> params, const char* resultType,
                        const char* resultElement, bool resultOptional = true,
                        const char* resultItem = "") {
  OperationInfo o;
  o.name = QString::fromUtf8(name);
  o.wireName = o.name;
  o.params = std::move(params);
  o.resultType = QString::fromUtf8(resultType);
  o.resultElement = QString::fromUtf8(resultElement);
  o.resultOptional = resultOptional;
  o.resultItemName = QString::fromUtf8(resultItem);
  return o;
}

// The result element rule of the wrapped services: wire name + "Result".
inline OperationInfo wrapped(const char* name, std::vector<ParamInfo> params,
                             const char* resultType, const char* resultItem = "") {
  OperationInfo o = op(name, std::move(params), resultType, "", true, resultItem);
  if (!o.resultType.isEmpty()) o.resultElement = o.wireName + QStringLiteral("Result");
  return o;
}

template <class T>
MessageTypeInfo type() {
  return {T().typeName().toString(), [] { return std::unique_ptr<SoapMessage>(new T); }};
}

inline QString actionTemplateFor(const QString& ns) {
  return ns.endsWith(u'/') ? ns + QStringLiteral("%operationName%")
                           : ns + QStringLiteral("/%operationName%");
}

}  // namespace soap::declare

// Defines enumInfo<E>() with declared names and wire names, by ordinal.
#define SOAP_ENUM_DEFINE(E, TypeName, Names, WireNames)    \
  template <>                                              \
  const soap::EnumInfo& soap::enumInfo<E>() {              \
    static const soap::EnumInfo info{TypeName, Names, WireNames}; \
    return info;                                           \
  }
