// Helpers of the writer tests: run the writer on a document and look at one
// group of the result, with the alerts that group raised.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu::teste {

struct TSaidaNFeW {
  bool ok = false;
  std::string xml;
  std::string txt;
  ListaDeTextos alertas;
};

// Runs a fresh writer on the document; `ajustar` may set the writer's
// options first.
inline TSaidaNFeW GerarNFeW(TNFe& nfe, const std::function<void(TNFeW&)>& ajustar = {}) {
  TNFeW w(nfe);
  if (ajustar) ajustar(w);
  TSaidaNFeW s;
  s.ok = w.GerarXml();
  s.xml = w.Gerador.ArquivoFormatoXML;
  s.txt = w.Gerador.ArquivoFormatoTXT;
  s.alertas = w.Gerador.ListaDeAlertas;
  return s;
}

// From the first start tag of `grupo` to the end of its last end tag, so
// that sibling groups of the same name come out together; "" when absent.
inline std::string Trecho(std::string_view xml, std::string_view grupo) {
  const std::string abre = "<" + std::string(grupo);
  const std::string fecha = "</" + std::string(grupo) + ">";
  std::size_t inicio = std::string_view::npos;
  for (std::size_t p = xml.find(abre); p != std::string_view::npos; p = xml.find(abre, p + 1)) {
    const char c = p + abre.size() < xml.size() ? xml[p + abre.size()] : '\0';
    if (c == '>' || c == ' ' || c == '/') {
      inicio = p;
      break;
    }
  }
  if (inicio == std::string_view::npos) return {};
  const std::size_t fim = xml.rfind(fecha);
  if (fim == std::string_view::npos || fim < inicio) return {};
  return std::string(xml.substr(inicio, fim + fecha.size() - inicio));
}

// The alerts whose field id begins with one of the given characters (the
// writer's ids begin with the layout letter of their group: W totals, X
// transport, Y billing and payment, Z closing groups, # technician).
inline ListaDeTextos AlertasDosGrupos(const ListaDeTextos& alertas,
                                      std::string_view iniciais = "WXYZ#") {
  ListaDeTextos r;
  for (const std::string& a : alertas) {
    const std::size_t p = a.find(" ID:");
    if (p != std::string::npos && p + 4 < a.size() &&
        iniciais.find(a[p + 4]) != std::string_view::npos)
      r.push_back(a);
  }
  return r;
}

}  // namespace vizu::teste
