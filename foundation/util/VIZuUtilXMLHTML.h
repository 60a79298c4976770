// XML treated as text, without a parser: entity escaping and unescaping,
// the XML declaration, UTF-8 declaration handling, cutting one element out
// by tag name, and stripping tags.
#pragma once

#include <string>
#include <string_view>

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

enum class TDirecaoEntidades { Escapar, Decodificar };
enum class TCodificacaoOrigem { Ansi, UTF8 };

// Escapar: the text (passed through Windows-1252; what it cannot hold becomes
// "?") with & < > " ' written as &amp; &lt; &gt; &quot; &#39;.
// Decodificar: the bytes read as UTF-8 or Windows-1252, then the known
// entities replaced by their characters in one pass ("&amp;lt;" gives
// "&lt;"). No numeric reference other than &#39; and &#45; is decoded.
std::string ConverterEntidadesXml(std::string_view texto, TDirecaoEntidades direcao,
                                  TCodificacaoOrigem codificacao = TCodificacaoOrigem::UTF8);

// The text, kept in UTF-8, with & < > " ' written as &amp; &lt; &gt; &quot;
// &#39;: for values put into element content or a quoted attribute.
std::string EscaparXml(std::string_view texto);
// One character as EscaparXml writes it, appended to `destino`.
inline void AcrescentarEscapado(std::string& destino, char c) {
  switch (c) {
    case '&': destino += "&amp;"; break;
    case '<': destino += "&lt;"; break;
    case '>': destino += "&gt;"; break;
    case '"': destino += "&quot;"; break;
    case '\'': destino += "&#39;"; break;
    default: destino += c;
  }
}

// Every occurrence of `procurado` replaced; the text unchanged when it does
// not occur (or `procurado` is empty).
std::string SubstituirTodas(std::string_view texto, std::string_view procurado,
                            std::string_view substituto);

// True when, within the first 50 characters lower-cased, "encoding" occurs
// and "utf-8" occurs after it.
bool XmlDeclaraUTF8(std::string_view texto);
// The text unchanged when it declares UTF-8; otherwise the UTF-8 declaration
// followed by the text (text is already UTF-8: it is not encoded again).
std::string XmlEmUTF8ComDeclaracao(std::string_view texto);
// From the first "<?" through the first "?>" starting at least two
// characters after it; empty when either is missing.
std::string DeclaracaoXml(std::string_view texto);
// The text without its declaration (the first occurrence, or every
// occurrence of that same declaration with `todas`).
std::string RetirarDeclaracaoXml(std::string_view texto, bool todas = false);
// The declaration in front of the text when it begins with "<?", ends with
// "?>" and the text has none; otherwise the text unchanged.
std::string AcrescentarDeclaracaoXml(std::string_view texto, std::string_view declaracao);
// When the text declares UTF-8: its bytes decoded as UTF-8 (Windows-1252 when
// they are not valid UTF-8) and the first declaration removed; otherwise the
// text unchanged.
std::string XmlUTF8ParaTexto(std::string_view texto);

// What ConteudoDaTag returns: the element's inner text, or the whole element.
enum class TConteudoTag { Interno, ElementoInteiro };
// Whether an element written with a namespace prefix ("ns2:NFe") is found
// when the bare name is asked for.
enum class TPrefixoTag { SemPrefixo, AceitarPrefixo };
enum class TCaixaTag { Exata, IgnorarCaixa };

// The inner text (or whole element) of the first element named `tag`: its
// opening "<tag" must be followed by a blank or ">". Empty when absent.
std::string ConteudoDaTag(std::string_view xml, std::string_view tag,
                          TConteudoTag conteudo = TConteudoTag::Interno,
                          TPrefixoTag prefixo = TPrefixoTag::AceitarPrefixo,
                          TCaixaTag caixa = TCaixaTag::IgnorarCaixa);
// For each name in order, ConteudoDaTag trimmed; the first non-empty result.
std::string ConteudoDaPrimeiraTag(const ListaDeTextos& tags, std::string_view xml,
                                  TConteudoTag conteudo = TConteudoTag::Interno,
                                  TPrefixoTag prefixo = TPrefixoTag::AceitarPrefixo,
                                  TCaixaTag caixa = TCaixaTag::IgnorarCaixa);

// The text with every tag removed ("a<b>c</b>d" gives "acd"); a "<" that no
// ">" follows stays. Passes through Windows-1252.
std::string RetirarMarcacoes(std::string_view texto);
// The next tag at or after `inicio` (1-based byte position) in 8-bit text:
// `marcacao` receives it lower-cased and `posicao` its position (0 when
// there is none).
void ProximaMarcacao(std::string_view texto, int inicio, std::string& marcacao, int& posicao);
// 1-based byte position of `sub` at or after `inicio`; 0 when absent or when
// `inicio` is below 1.
int PosicaoAnsi(std::string_view sub, std::string_view texto, int inicio = 1);

}  // namespace vizu
