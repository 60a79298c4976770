/*
 * Converts XML and HTML text: entities in both directions, the leading "<?...?>" declaration, tag
 * content found by plain text search rather than parsing, and markup removal. Escaping passes the
 * text through AjustarParaAnsi and then escapes each byte through AcrescentarEscapado. Decoding
 * first turns the bytes into text according to the source encoding, then replaces entities from
 * kEntidades. ConteudoDaTag may call itself once more with a "prefix:tag" name it found.
 * RetirarMarcacoes calls ProximaMarcacao repeatedly, which works on 1-based byte positions from
 * PosicaoAnsi.
 */
#include "foundation/util/VIZuUtilXMLHTML.h"

#include <algorithm>

namespace vizu {

namespace {

// Pairs an entity's spelling with its UTF-8 replacement. The first entry that matches in table
// order wins.
struct Entidade {
  std::string_view nome;
  std::string_view caractere;
};

// In the order in which an entity is tried at a position.
constexpr Entidade kEntidades[] = {
    {"&amp;", "&"},       {"&lt;", "<"},        {"&gt;", ">"},        {"&quot;", "\""},
    {"&#39;", "'"},       {"&#45;", "-"},       {"&aacute;", "á"},    {"&Aacute;", "Á"},
    {"&acirc;", "â"},     {"&Acirc;", "Â"},     {"&atilde;", "ã"},    {"&Atilde;", "Ã"},
    {"&agrave;", "à"},    {"&Agrave;", "À"},    {"&eacute;", "é"},    {"&Eacute;", "É"},
    {"&ecirc;", "ê"},     {"&Ecirc;", "Ê"},     {"&iacute;", "í"},    {"&Iacute;", "Í"},
    {"&oacute;", "ó"},    {"&Oacute;", "Ó"},    {"&otilde;", "õ"},    {"&Otilde;", "Õ"},
    {"&ocirc;", "ô"},     {"&Ocirc;", "Ô"},     {"&uacute;", "ú"},    {"&Uacute;", "Ú"},
    {"&uuml;", "ü"},      {"&Uuml;", "Ü"},      {"&ccedil;", "ç"},    {"&Ccedil;", "Ç"},
    {"&apos;", "'"},
};

std::string Escapar(std::string_view texto) { return EscaparXml(AjustarParaAnsi(texto)); }

// One pass: a decoded character is never read again as part of an entity,
// so "&amp;lt;" gives "&lt;" (the callers parse the result as XML).
std::string Decodificar(std::string_view s) {
  // Every replacement is shorter than its entity ("&aacute;" is 8 bytes, "á" is 2), so the result
  // never exceeds the input size.
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      bool achou = false;
      for (const auto& e : kEntidades) {
        // substr clamps at the end, so an entity cut short such as a trailing "&lt" matches
        // nothing and its '&' is copied as it is.
        if (s.substr(i, e.nome.size()) == e.nome) {
          r += e.caractere;
          i += e.nome.size();
          achou = true;
          break;
        }
      }
      if (achou) continue;
    }
    r += s[i++];
  }
  return r;
}

// A byte that may stand in a namespace prefix of an element name.
bool CaractereDePrefixo(char c) {
  // Rejects whitespace, tag delimiters, quotes, '=' and ':', so walking back from ":tag" stops at
  // the '<' or at an earlier colon.
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case '<': case '>': case '/': case '=': case '"': case '\'':
    case ':':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string ConverterEntidadesXml(std::string_view texto, TDirecaoEntidades direcao,
                                  TCodificacaoOrigem codificacao) {
  // Escaping ignores codificacao; only decoding uses it.
  if (direcao == TDirecaoEntidades::Escapar) return Escapar(texto);
  return Decodificar(DecodificarTexto(texto, codificacao == TCodificacaoOrigem::UTF8));
}

std::string SubstituirTodas(std::string_view texto, std::string_view procurado,
                            std::string_view substituto) {
  // An empty pattern returns the text unchanged instead of reaching TrocarTexto.
  if (procurado.empty() || texto.find(procurado) == std::string_view::npos) return std::string(texto);
  return TrocarTexto(texto, procurado, TextoNativo(substituto));
}

bool XmlDeclaraUTF8(std::string_view texto) {
  // Only the first 50 code points are examined, and "utf-8" counts only after "encoding".
  std::string inicio = MinusculasASCII(InicioDoTexto(texto, 50));
  std::size_t e = inicio.find("encoding");
  return e != std::string::npos && inicio.find("utf-8", e + 1) != std::string::npos;
}

std::string XmlEmUTF8ComDeclaracao(std::string_view texto) {
  // A text whose declaration names another encoding still gets this one prepended.
  if (XmlDeclaraUTF8(texto)) return std::string(texto);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(texto);
}

std::string DeclaracaoXml(std::string_view texto) {
  // Returns the first "<?...?>" with its markers, whatever its target, or empty when either marker
  // is missing.
  std::size_t a = texto.find("<?");
  if (a == std::string_view::npos) return {};
  std::size_t f = texto.find("?>", a + 2);
  if (f == std::string_view::npos) return {};
  return std::string(texto.substr(a, f + 2 - a));
}

std::string RetirarDeclaracaoXml(std::string_view texto, bool todas) {
  std::string d = DeclaracaoXml(texto);
  if (d.empty()) return std::string(texto);
  if (todas) return TrocarTexto(texto, d, "");
  std::string r(texto);
  // find always succeeds here because d was cut from texto.
  r.erase(r.find(d), d.size());
  return r;
}

std::string AcrescentarDeclaracaoXml(std::string_view texto, std::string_view declaracao) {
  // Prepends only a declaration shaped "<?...?>", and only when the text has none.
  if (ComecaCom(declaracao, "<?") && TerminaCom(declaracao, "?>") && DeclaracaoXml(texto).empty())
    return std::string(declaracao) + std::string(texto);
  return std::string(texto);
}

std::string XmlUTF8ParaTexto(std::string_view texto) {
  if (!XmlDeclaraUTF8(texto)) return std::string(texto);
  return RetirarDeclaracaoXml(Utf8ParaTexto(texto), false);
}

std::string ConteudoDaTag(std::string_view xml, std::string_view tag, TConteudoTag conteudo,
                          TPrefixoTag prefixo, TCaixaTag caixa) {
  // Upper-casing is ASCII-only, so byte positions in the searched text are
  // positions in the original.
  bool ignorar = caixa == TCaixaTag::IgnorarCaixa;
  std::string busca = ignorar ? MaiusculasASCII(xml) : std::string(xml);
  std::string t = ignorar ? MaiusculasASCII(tag) : std::string(tag);
  bool inteiro = conteudo == TConteudoTag::ElementoInteiro;

  if (!t.empty()) {
    std::string abertura = "<" + t;
    std::size_t ini = std::string::npos;
    // An opening counts only when a space or '>' follows the name: for tag "NF", "<NFe>" is
    // skipped and "<NF>" is accepted.
    for (std::size_t p = busca.find(abertura); p != std::string::npos; p = busca.find(abertura, p + 1)) {
      std::size_t seguinte = p + abertura.size();
      if (seguinte < busca.size() && (busca[seguinte] == ' ' || busca[seguinte] == '>')) {
        ini = p;
        break;
      }
    }
    if (ini != std::string::npos) {
      if (inteiro) {
        // The closing is the first "/tag" anywhere in the text. For "<a>x</a>", fim is 5 and ate
        // is 5+1+1+1=8, so the whole element is returned.
        std::size_t fim = busca.find("/" + t);
        if (fim != std::string::npos) {
          std::size_t ate = std::min(fim + 1 + t.size() + 1, xml.size());
          if (ate > ini) return std::string(xml.substr(ini, ate - ini));
        }
        // An opening without any closing: there is no element to return.
        return {};
      }
      std::size_t maior = busca.find('>', ini);
      // For "<a>x</a>", maior is 2 and fim is 5, so de=3 and ate=4, giving "x". "<a></a>" gives an
      // empty string.
      std::size_t fim = busca.find("/" + t + ">");
      if (maior != std::string::npos && fim != std::string::npos) {
        std::size_t de = maior + 1;
        std::size_t ate = fim - 1;  // the "<" of the closing tag
        return ate > de ? std::string(xml.substr(de, ate - de)) : std::string();
      }
    }
  }
  // Reached when no plain opening matched or, for inner content, no '>' or closing was found. The
  // ":tag" search runs on the original text, so it matches only the tag's own case.
  if (prefixo == TPrefixoTag::AceitarPrefixo && !tag.empty()) {
    // The first "<prefix:tag" that opens an element; ":tag" inside an
    // attribute ("xmlns:tagX=", a value) names no element.
    const std::string sufixo = ":" + std::string(tag);
    for (std::size_t p = xml.find(sufixo); p != std::string_view::npos; p = xml.find(sufixo, p + 1)) {
      const std::size_t seguinte = p + sufixo.size();
      if (seguinte >= xml.size() || (xml[seguinte] != ' ' && xml[seguinte] != '>')) continue;
      std::size_t de = p;
      while (de > 0 && CaractereDePrefixo(xml[de - 1])) --de;
      // A prefix needs at least one character and a '<' before it. For "<ns:Id>" with tag "Id",
      // p=3 and de=1, so the retry uses "ns:Id" with SemPrefixo and stops there.
      if (de == p || de == 0 || xml[de - 1] != '<') continue;
      std::string nomeComPrefixo = std::string(xml.substr(de, p - de)) + sufixo;
      return ConteudoDaTag(xml, nomeComPrefixo, conteudo, TPrefixoTag::SemPrefixo, caixa);
    }
  }
  return {};
}

std::string ConteudoDaPrimeiraTag(const ListaDeTextos& tags, std::string_view xml, TConteudoTag conteudo,
                                  TPrefixoTag prefixo, TCaixaTag caixa) {
  for (const auto& tag : tags) {
    // Content is trimmed, so a tag holding only whitespace falls through to the next one.
    std::string r = Aparar(ConteudoDaTag(xml, tag, conteudo, prefixo, caixa));
    if (!r.empty()) return r;
  }
  return {};
}

int PosicaoAnsi(std::string_view sub, std::string_view texto, int inicio) {
  // Returns a 1-based byte position, or 0 when the start is below 1, past the end, or sub is
  // empty.
  if (inicio < 1 || sub.empty() || static_cast<std::size_t>(inicio) > texto.size()) return 0;
  std::size_t p = texto.find(sub, static_cast<std::size_t>(inicio - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

void ProximaMarcacao(std::string_view texto, int inicio, std::string& marcacao, int& posicao) {
  marcacao.clear();
  posicao = 0;
  int b = PosicaoAnsi("<", texto, std::max(inicio, 1));
  if (b == 0) return;
  int d = PosicaoAnsi(">", texto, b + 1);
  if (d == 0) return;
  // The last "<" before the ">" starts the tag.
  std::size_t ultimo = texto.rfind('<', static_cast<std::size_t>(d - 2));
  posicao = static_cast<int>(ultimo) + 1;
  // The length includes the '>'. Lowercasing keeps the byte length, so the caller can erase that
  // many bytes.
  marcacao = MinusculasASCII(texto.substr(ultimo, static_cast<std::size_t>(d) - ultimo));
}

std::string RetirarMarcacoes(std::string_view texto) {
  // Works on Windows-1252 bytes so that the byte positions used by ProximaMarcacao hold, then
  // converts back.
  std::string s = TextoParaAnsi(texto);
  std::string marcacao;
  int pos = 0;
  int inicio = 1;
  for (;;) {
    ProximaMarcacao(s, inicio, marcacao, pos);
    if (pos == 0) break;
    s.erase(static_cast<std::size_t>(pos - 1), marcacao.size());
    // Later text shifts into the erased span, so the search resumes at the same position. The loop
    // ends when no "<...>" pair remains.
    inicio = pos;
  }
  return AnsiParaTexto(s);
}

std::string EscaparXml(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() + texto.size() / 8);
  for (char c : texto) AcrescentarEscapado(r, c);
  return r;
}

}  // namespace vizu
