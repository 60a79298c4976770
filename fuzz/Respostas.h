// What the reply targets share: an authority's reply wrapped in a SOAP 1.1
// or 1.2 envelope whose prefix comes from the input.
#pragma once

#include <string>

namespace vizu::fuzz {

// The letters, digits and underscores of the text, at most 16: a prefix.
inline std::string NomeXml(const std::string& s) {
  std::string r;
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') r += c;
  return r.substr(0, 16);
}

// An envelope with a header and a body holding the content; an empty
// prefix writes the default namespace.
inline std::string EnvelopeSoap(const std::string& prefixo, bool soap11, const std::string& conteudo) {
  const std::string ns =
      soap11 ? "http://schemas.xmlsoap.org/soap/envelope/" : "http://www.w3.org/2003/05/soap-envelope";
  const std::string p = prefixo.empty() ? "" : prefixo + ":";
  const std::string xmlns = prefixo.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefixo + "=\"" + ns + "\"";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + p + "Envelope" + xmlns + "><" + p + "Header/><" + p +
         "Body>" + conteudo + "</" + p + "Body></" + p + "Envelope>";
}

}  // namespace vizu::fuzz
