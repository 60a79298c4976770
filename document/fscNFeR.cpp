#include "document/fscNFeR.h"

#include <string.h>

#include <string_view>
#include <utility>

#include "document/fscNFe.h"
#include "document/fscNFeRComum.h"
#include "foundation/util/VIZuUtilBase.h"

namespace vizu {

namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

namespace nfer {

std::size_t Buscar(std::string_view texto, std::string_view busca, std::size_t de) {
  return BuscarTrecho(texto, busca, de);
}

std::size_t BuscarAbertura(std::string_view texto, std::string_view nome) {
  const std::string abre = "<" + std::string(nome);
  for (std::size_t k = Buscar(texto, abre); k != std::string_view::npos;
       k = Buscar(texto, abre, k + 1)) {
    const std::size_t depois = k + abre.size();
    if (depois < texto.size() &&
        (texto[depois] == '>' || texto[depois] == ' ' || texto[depois] == '/'))
      return k;
  }
  return std::string_view::npos;
}

int InteiroEstrito(std::string_view texto) {
  std::size_t i = 0;
  if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) ++i;
  bool ok = i < texto.size();
  std::int64_t v = 0;
  for (std::size_t j = i; ok && j < texto.size(); ++j) {
    ok = texto[j] >= '0' && texto[j] <= '9';
    if (ok) v = v * 10 + (texto[j] - '0');
    ok = ok && v <= 2147483648LL;
  }
  if (ok && texto[0] == '-') v = -v;
  if (!ok || v > 2147483647LL)
    throw EConversaoInvalida("'" + std::string(texto) + "' não é um valor inteiro válido");
  return static_cast<int>(v);
}

std::string TextoParaLeitura(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Text and common tags are not copied one by one: they stay in a run,
  // from `copiado` to i, that goes to r in one piece before anything else.
  std::size_t copiado = 0;
  auto descarregar = [&] {
    r.append(s.substr(copiado, i - copiado));
    copiado = i;
  };
  // Copies from i through the end of the first `fim` (or to the end).
  auto copiarAte = [&](std::string_view fim) {
    const std::size_t k = s.find(fim, i);
    i = k == std::string_view::npos ? n : k + fim.size();
  };
  while (i < n) {
    const std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) {
      i = n;
      break;
    }
    i = lt;
    const std::string_view resto = s.substr(i);
    if (resto.starts_with("<![CDATA[")) {
      copiarAte("]]>");
      continue;
    }
    // Comments and processing instructions are no part of the content:
    // they go, so that neither a value nor a tag search sees them.
    if (resto.starts_with("<!--") || resto.starts_with("<?")) {
      descarregar();
      const std::string_view fim = resto[1] == '!' ? "-->" : "?>";
      const std::size_t k = s.find(fim, i + 2);
      i = k == std::string_view::npos ? n : k + fim.size();
      copiado = i;
      continue;
    }
    if (resto.starts_with("<!")) {
      copiarAte(">");
      continue;
    }

    // The common tag, "<name>" or "</name>" without a prefix, stays as it is.
    {
      std::size_t j = i + 1;
      if (j < n && s[j] == '/') ++j;
      const std::size_t nomeIni = j;
      while (j < n && s[j] != '>' && s[j] != ':' && s[j] != '<' && s[j] != '/' && !Branco(s[j])) ++j;
      if (j < n && s[j] == '>' && j > nomeIni) {
        i = j + 1;
        continue;
      }
    }
    descarregar();

    // An element tag: the name loses its prefix, the blanks between the
    // attributes shrink to one space, none is left around "=" or before the
    // end of the tag; attribute values are copied as they are.
    r += '<';
    ++i;
    if (i < n && s[i] == '/') {
      r += '/';
      ++i;
    }
    const std::size_t ini = i;
    while (i < n && !Branco(s[i]) && s[i] != '>' && s[i] != '/' && s[i] != '<') ++i;
    std::string_view nome = s.substr(ini, i - ini);
    const std::size_t dp = nome.rfind(':');
    if (dp != std::string_view::npos) nome.remove_prefix(dp + 1);
    r.append(nome);

    bool espaco = false;
    while (i < n) {
      const char c = s[i];
      if (Branco(c)) {
        espaco = true;
        ++i;
      } else if (c == '>') {
        r += '>';
        ++i;
        break;
      } else if (c == '<') {
        break;  // an unclosed tag: the next one starts here
      } else if (c == '/' && i + 1 < n && s[i + 1] == '>') {
        r += "/>";
        i += 2;
        break;
      } else if (c == '=') {
        r += '=';
        ++i;
        while (i < n && Branco(s[i])) ++i;
        espaco = false;
      } else {
        if (espaco) r += ' ';
        espaco = false;
        if (c == '"' || c == '\'') {
          const std::size_t k = s.find(c, i + 1);
          const std::size_t e = k == std::string_view::npos ? n : k + 1;
          r.append(s.substr(i, e - i));
          i = e;
        } else {
          r += c;
          ++i;
        }
      }
    }
    copiado = i;
  }
  descarregar();
  return r;
}

}  // namespace nfer

TNFeR::TNFeR(TNFe& AOwner) : NFe(AOwner) {}

std::string TNFeR::Str(const TNomeCampo& tag) { return Leitor.rCampoDoGrupoLido(tcStr, tag).Texto(); }

std::string TNFeR::Esp(const TNomeCampo& tag) { return Leitor.rCampoDoGrupoLido(tcEsp, tag).Texto(); }

int TNFeR::Int(const TNomeCampo& tag) {
  return static_cast<int>(Leitor.rCampoDoGrupoLido(tcInt, tag).Inteiro());
}

double TNFeR::Dec(TfscTipoCampo tipo, const TNomeCampo& tag) {
  return Leitor.rCampoDoGrupoLido(tipo, tag).Decimal();
}

Currency TNFeR::Moeda(TfscTipoCampo tipo, const TNomeCampo& tag) {
  // Most of the fields asked for are absent and read as 0.
  const double valor = Dec(tipo, tag);
  return valor == 0 ? Currency() : Currency::FromDouble(valor);
}

TDateTime TNFeR::Data(TfscTipoCampo tipo, const TNomeCampo& tag) {
  return Leitor.rCampoDoGrupoLido(tipo, tag).DataHora();
}

bool TNFeR::Extrai(int nivel, const TNomeCampo& grupo, int item) {
  // A group whose closing tag does not occur at all in the text it is
  // looked for in is absent, told without the copies and searches of
  // rExtrai. A later item is looked for only after the one before was found.
  if (item > 1) return Leitor.rExtraiGrupo(nivel, grupo.Nome(), "", item);
  return Leitor.rExtraiGrupoFechado(nivel, grupo);
}

bool TNFeR::LerXml() {
  // The text is read in a form without namespace prefixes and with the tags
  // written one way; the caller's text is put back on every way out.
  nfer::TGuardaArquivo guarda(Leitor);
  Leitor.Arquivo = nfer::TextoParaLeitura(guarda.Original());
  ListaDeAlertas.clear();
  for (std::string& caminho : nfer::ElementosNaoLidos(Leitor.Arquivo))
    ListaDeAlertas.push_back(std::string(MsgElementoNaoLido) + caminho);

  FAspas = nfer::Buscar(Leitor.Arquivo, "versao=\"") != std::string::npos ? '"' : '\'';
  LerAtributosInfNFe();
  // The items are read on their own; the groups around them are looked for
  // in the text without them (none of those groups belongs inside an item),
  // so that each search covers the part of the note it can be in.
  std::size_t itensIni = 0, itensFim = 0;
  const std::string comItens = RecortarItens(itensIni, itensFim);

  LerIde();
  LerEmit();
  LerAvulsa();
  LerDest();
  LerLocais();
  LerAutXML();

  LerDet(std::string_view(comItens).substr(itensIni, itensFim - itensIni));

  LerTotal();
  LerTransp();
  LerCobr();
  LerPag();
  if (Extrai(1, "infIntermed")) {
    NFe.infIntermed.CNPJ = Str("CNPJ");
    NFe.infIntermed.idCadIntTran = Str("idCadIntTran");
  }
  LerInfAdic();
  LerExportaCompra();
  LerCana();
  LerInfRespTec();
  LerAssinatura();
  LerInfNFeSupl();
  LerProtNFe();
  return true;
}

}  // namespace vizu
