// Element search of the message readers, over the text normalised by the
// document reader's own routine.
#include "webservices/messages/fscLeituraMensagens.h"

#include <cmath>

#include "document/fscNFeRComum.h"

namespace vizu::leitura {

namespace {

// Position of the next start tag of `nome` from `de` on; npos when none.
std::size_t Abertura(std::string_view texto, std::string_view nome, std::size_t de) {
  const std::string abre = "<" + std::string(nome);
  for (std::size_t k = nfer::Buscar(texto, abre, de); k != std::string_view::npos;
       k = nfer::Buscar(texto, abre, k + 1)) {
    const std::size_t depois = k + abre.size();
    if (depois < texto.size() && (texto[depois] == '>' || texto[depois] == ' ' || texto[depois] == '/'))
      return k;
  }
  return std::string_view::npos;
}

}  // namespace

std::string TextoNormalizado(std::string_view texto) {
  const std::string normal = nfer::TextoParaLeitura(texto);
  // The reader's decoding knows the apostrophe only by its number; the named
  // entity of XML is turned into it, outside CDATA sections, where it is
  // plain text. A bare "&" cannot precede it in XML, so "&amp;apos;" stays.
  constexpr std::string_view kApos = "&apos;", kAbre = "<![CDATA[", kFecha = "]]>";
  std::string r;
  r.reserve(normal.size());
  std::size_t i = 0;
  std::size_t c = normal.find(kAbre);  // the next CDATA section, kept across steps
  while (i < normal.size()) {
    const std::size_t e = normal.find('&', i);
    if (c != std::string::npos && c < i) c = normal.find(kAbre, i);
    if (c != std::string::npos && (e == std::string::npos || c < e)) {
      const std::size_t f = normal.find(kFecha, c);
      const std::size_t fim = f == std::string::npos ? normal.size() : f + kFecha.size();
      r.append(normal, i, fim - i);
      i = fim;
      continue;
    }
    if (e == std::string::npos) {
      r.append(normal, i);
      break;
    }
    r.append(normal, i, e - i);
    if (normal.compare(e, kApos.size(), kApos) == 0) {
      r += "&#39;";
      i = e + kApos.size();
    } else {
      r += '&';
      i = e + 1;
    }
  }
  return r;
}

std::vector<std::string_view> Elementos(std::string_view texto, std::string_view nome) {
  std::vector<std::string_view> r;
  const std::string fecha = "</" + std::string(nome) + ">";
  std::size_t pos = 0;
  for (;;) {
    const std::size_t ini = Abertura(texto, nome, pos);
    if (ini == std::string_view::npos) break;
    const std::size_t fimTag = texto.find('>', ini);
    if (fimTag == std::string_view::npos) break;
    if (texto[fimTag - 1] == '/') {
      pos = fimTag + 1;
    } else {
      const std::size_t k = nfer::Buscar(texto, fecha, fimTag);
      if (k == std::string_view::npos) break;
      pos = k + fecha.size();
    }
    r.push_back(texto.substr(ini, pos - ini));
  }
  return r;
}

std::string_view PrimeiroElemento(std::string_view texto, std::string_view nome) {
  const std::string fecha = "</" + std::string(nome) + ">";
  const std::size_t ini = Abertura(texto, nome, 0);
  if (ini == std::string_view::npos) return {};
  const std::size_t fimTag = texto.find('>', ini);
  if (fimTag == std::string_view::npos) return {};
  if (texto[fimTag - 1] == '/') return texto.substr(ini, fimTag + 1 - ini);
  const std::size_t k = nfer::Buscar(texto, fecha, fimTag);
  if (k == std::string_view::npos) return {};
  return texto.substr(ini, k + fecha.size() - ini);
}

std::string_view AntesDe(std::string_view texto, std::string_view nome) {
  const std::size_t k = Abertura(texto, nome, 0);
  return k == std::string_view::npos ? texto : texto.substr(0, k);
}

Currency MoedaOuZero(double valor) {
  if (!std::isfinite(valor) || std::fabs(valor) >= 9e14) return Currency();
  return Currency::FromDouble(valor);
}

}  // namespace vizu::leitura
