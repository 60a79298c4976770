// What the built-in DANFE forms print, apart from drawing: every text and
// size here is decided from the document and the DANFE options alone, so the
// forms only place them.
#include "danfe/VIZuNFeDANFeRLDados.h"

#include <algorithm>
#include <cmath>

#include "danfe/VIZuNFeDANFEClass.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"

namespace vizu {

namespace {

// Currency values are formatted as doubles with DecimalFormatadoBr's default mask.
std::string Valor(const Currency& c) { return DecimalFormatadoBr(c.ToDouble()); }

// Both form-contingency types print the second barcode and the contingency key in place of the
// protocol.
bool EmContingenciaFS(TfscTipoEmissao t) { return t == teContingencia || t == teFSDA; }

}  // namespace

const char* const kModeloRecebemosDe =
    "RECEBEMOS DE %s OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO";

// A date of zero or below counts as unset and prints nothing.
std::string DataOuVazio(TDateTime dt) { return dt > 0 ? DataFormatada(dt) : std::string(); }

std::string DataHoraOuVazio(TDateTime dt) {
  return dt > 0 ? DataHoraFormatada(dt) : std::string();
}

std::string HoraSaidaEntrada(const TNFe& nfe) {
  const double versao = nfe.infNFe.Versao;
  // The version is a double, so it is compared with a tolerance. Layout 2.0 keeps the exit time in
  // its own field, hSaiEnt.
  if (std::fabs(versao - 2.0) < 1e-9) {
    return nfe.Ide.hSaiEnt > 0 ? DataHoraFormatada(nfe.Ide.hSaiEnt, "hh:nn:ss") : std::string();
  }
  const double dt = nfe.Ide.dSaiEnt;
  // For other versions the time is the fraction of dSaiEnt. For example, 45000.5 gives 0.5 × 86400
  // = 43200 s, which prints "12:00:00".
  const double fracao = dt - std::floor(dt);
  // Midnight prints nothing: a date without time is no exit time.
  if (dt <= 0 || fracao * 86400.0 < 0.5) return {};
  return DataHoraFormatada(dt, "hh:nn:ss");
}

TIdentificacaoDANFe MontarIdentificacaoDANFe(const TNFe& nfe, bool cancelada,
                                             std::string_view protocoloComponente,
                                             std::string_view chaveContingencia,
                                             TFormaDANFe forma) {
  const bool paisagem = forma == TFormaDANFe::Paisagem;
  const TIde& ide = nfe.Ide;
  const TProcNFe& prot = nfe.procNFe;
  TIdentificacaoDANFe r;
  r.Chave = SomenteDigitos(nfe.infNFe.ID);
  r.ChaveFormatada = ChaveAcessoFormatada(r.Chave);
  if (paisagem) {
    // Landscape formats the number with DecimalFormatadoBr's "000,000,000" mask and the series
    // unpadded. Portrait pads the number to 9 digits and the series to 3.
    r.Numero = "Nº " + DecimalFormatadoBr(ide.nNF, "000,000,000");
    r.Serie = "SÉRIE " + std::to_string(ide.serie);
  } else {
    r.Numero = "Nº " + InteiroComZeros(ide.nNF, 9);
    r.Serie = "SÉRIE " + InteiroComZeros(ide.serie, 3);
  }
  r.NatOp = ide.natOp;
  r.TipoNF = TipoNFeParaTexto(ide.tpNF);
  r.DataEmissao = DataOuVazio(ide.dEmi);
  r.DataSaida = DataOuVazio(ide.dSaiEnt);
  r.HoraSaida = HoraSaidaEntrada(nfe);

  // The homologation mark is set first. For an unsent note, portrait later replaces its text with
  // the "not registered" mark.
  if (ide.tpAmb == taHomologacao) {
    r.MarcaVisivel = true;
    r.MarcaTexto = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
  }

  // Status marks.
  bool marcada = false;  // cancelled or denied: the caption stays as set here
  const int cStat = prot.cStat;
  // The caller's cancellation flag takes priority over any status returned by the authority, and
  // shows the band in both layouts.
  if (cancelada) {
    r.StatusTexto = "NF-e CANCELADA";
    r.FaixaVisivel = true;
    r.FaixaTexto = "NF-e CANCELADA";
    r.LegendaProtocolo = "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO";
    marcada = true;
  } else if (cStat <= 0) {
    if (ide.tpEmis == teNormal || ide.tpEmis == teSCAN) {
      r.StatusTexto = "NF-E NÃO ENVIADA PARA SEFAZ";
      r.ProtocoloVisivel = false;
      if (!paisagem) {
        r.MarcaVisivel = true;
        r.MarcaTexto = "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL";
      }
    }
  } else if (cStat == 100) {
    // An authorised note (100) prints no status caption.
    r.StatusVisivel = false;
  } else if (cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155) {
    r.StatusTexto = "NF-e CANCELADA";
    r.LegendaProtocolo = "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO";
    if (!paisagem) {
      r.FaixaVisivel = true;
      r.FaixaTexto = "NF-e CANCELADA";
    }
    marcada = true;
  } else if (cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302) {
    r.StatusTexto = "NF-e DENEGADA";
    r.LegendaProtocolo = "PROTOCOLO DE DENEGAÇÃO DE USO";
    r.FaixaVisivel = true;
    r.FaixaTexto = "NF-e DENEGADA";
    marcada = true;
  } else {
    r.StatusTexto = prot.xMotivo;
    r.ProtocoloVisivel = false;
  }

  // Identification.
  if (!marcada) r.LegendaProtocolo = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
  r.SegundaBarraVisivel = EmContingenciaFS(ide.tpEmis);
  // Every emission type other than normal shows the contingency warning. DPEC then either rewrites
  // it or hides it.
  if (ide.tpEmis != teNormal) {
    r.AvisoContingenciaVisivel = true;
    r.AvisoContingencia = "DANFE em Contingência - Impresso em decorrência de problemas técnicos";
  }
  r.LinhasPortal = 0;
  // The note's own protocol is nProt followed by the receipt time. Without a time, it ends in a
  // space.
  const std::string protocoloDaNota = prot.nProt + " " + DataHoraOuVazio(prot.dhRecbto);
  switch (ide.tpEmis) {
    case teContingencia:
    case teFSDA:
      // Form contingency replaces the legend even for a cancelled or denied note, and shows the
      // formatted contingency key.
      r.LegendaProtocolo = "DADOS DA NF-E";
      r.ChaveContingencia = std::string(chaveContingencia);
      r.ValorProtocolo = ChaveAcessoFormatada(chaveContingencia);
      break;
    case teDPEC:
      r.LinhasPortal = 2;
      // Under DPEC the warning shows only when the note has no protocol of its own. In that case
      // the component's EPEC registration number prints.
      r.AvisoContingenciaVisivel = prot.nProt.empty();
      if (r.AvisoContingenciaVisivel) {
        r.AvisoContingencia =
            "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do "
            "Brasil";
        r.LegendaProtocolo = "NÚMERO DE REGISTRO DO EPEC";
        r.ValorProtocolo = std::string(protocoloComponente);
      } else {
        r.ValorProtocolo = protocoloDaNota;
      }
      break;
    case teNormal:
    case teSCAN:
    case teSVCAN:
    case teSVCRS:
    case teSVCSP:
      // Portal lines are 3 only once the authority has replied, otherwise 0. A protocol given by
      // the component overrides the note's own.
      if (cStat > 0) r.LinhasPortal = 3;
      r.ValorProtocolo =
          protocoloComponente.empty() ? protocoloDaNota : std::string(protocoloComponente);
      break;
    // Offline emission leaves the protocol value empty.
    case teOffLine:
      break;
  }
  // The contingency line needs both the entry time and the reason. If either is missing, no line
  // prints.
  if (ide.dhCont > 0 && !ide.xJust.empty()) {
    r.LinhaEntradaContingencia = "Data / Hora da entrada em contingência: " +
                                 DataHoraFormatada(ide.dhCont) +
                                 " Motivo contingência: " + ide.xJust;
  }
  return r;
}

// The name replaces the "%s" in the template.
std::string TextoRecebemosDe(std::string_view xNome) {
  return TrocarTexto(kModeloRecebemosDe, "%s", xNome);
}

std::string TextoResumoCanhoto(const TNFe& nfe, std::string_view textoResumo) {
  // A summary text supplied by the caller is printed as is, replacing the built-in summary.
  if (!textoResumo.empty()) return std::string(textoResumo);
  return "EMISSÃO: " + DataOuVazio(nfe.Ide.dEmi) + "  -  " + "DEST. / REM.: " + nfe.Dest.xNome +
         "  -  " + "VALOR TOTAL: R$ " + Valor(nfe.Total.ICMSTot.vNF);
}

std::string EnderecoComNumero(std::string_view xLgr, std::string_view nro, std::string_view xCpl,
                              std::string_view juntaCpl) {
  std::string s = Aparar(xLgr);
  // A street number of "0" is left out. The complement is trimmed and, when not empty, added after
  // the joiner. For example, "Rua A", "10", " sala 2 " with " " gives "Rua A, 10 sala 2".
  if (nro != "0") s += ", " + std::string(nro);
  const std::string cpl = Aparar(xCpl);
  if (!cpl.empty()) s += std::string(juntaCpl) + cpl;
  return s;
}

std::vector<std::string> LinhasEnderecoEmitente(const TNFe& nfe, std::string_view site,
                                                std::string_view email, TFormaDANFe forma) {
  const TenderEmit& e = nfe.Emit.EnderEmit;
  std::vector<std::string> linhas;
  // The first line is the full address. Landscape writes " CEP:" and portrait " - CEP:". The phone
  // always follows, and the site and e-mail lines appear only when set.
  linhas.push_back(EnderecoComNumero(e.xLgr, e.nro, e.xCpl, " ") + " - " + Aparar(e.xBairro) +
                   (forma == TFormaDANFe::Paisagem ? " CEP:" : " - CEP:") +
                   CEPFormatadoDeInteiro(e.CEP) + " - " + e.xMun + " - " + e.UF);
  linhas.push_back("TEL: " + FormatarTelefone(e.fone));
  if (!site.empty()) linhas.emplace_back(site);
  if (!email.empty()) linhas.emplace_back(email);
  return linhas;
}

std::string DocumentoDestinatario(const TDest& dest) {
  // A foreign id, when present, replaces the formatted CNPJ/CPF.
  return dest.idEstrangeiro.empty() ? CNPJouCPFFormatado(dest.CNPJCPF) : dest.idEstrangeiro;
}

int AlturaCaixaGrade(int linhas, int passo) {
  // Zero or one line gives a 27-high box. For example, 3 lines with step 12 give 27 + 12 × 2 = 51.
  return linhas <= 1 ? 27 : 27 + passo * (linhas - 1);
}

namespace {

TGrade FecharGrade(TGrade g, int porLinha, int passo, int extraBanda) {
  const int n = static_cast<int>(g.Celulas.size());
  // This is a ceiling division: 7 cells at 3 per line give 3 lines, and no cells give 0 lines with
  // the 27-high box. porLinha must be above 0.
  g.Linhas = (n + porLinha - 1) / porLinha;
  g.AlturaCaixa = AlturaCaixaGrade(g.Linhas, passo);
  g.AlturaBanda = g.AlturaCaixa + extraBanda;
  return g;
}

}  // namespace

TGrade MontarGradeDuplicatas(const TNFe& nfe, int maximo, int porLinha, int passo,
                             int extraBanda) {
  TGrade g;
  // Only the first maximo entries go into the grid. DuplicatasExcedentes lists the rest.
  const int n = std::min(nfe.Cobr.Dup.Count(), maximo);
  for (int i = 0; i < n; ++i) {
    const auto& d = *nfe.Cobr.Dup[i];
    g.Celulas.push_back({d.nDup, DataOuVazio(d.dVenc), Valor(d.vDup)});
  }
  return FecharGrade(std::move(g), porLinha, passo, extraBanda);
}

TGrade MontarGradePagamentos(const TNFe& nfe, int maximo, int porLinha, int passo,
                             int extraBanda) {
  TGrade g;
  const int n = std::min(nfe.pag.Count(), maximo);
  for (int i = 0; i < n; ++i) {
    const auto& p = *nfe.pag[i];
    g.Celulas.push_back(
        {InicioDoTexto(FormaPagamentoParaDescricao(p.tPag, p.xPag), 22), {}, Valor(p.vPag)});
  }
  return FecharGrade(std::move(g), porLinha, passo, extraBanda);
}

std::string DuplicatasExcedentes(const TNFe& nfe, int maximo) {
  const int n = nfe.Cobr.Dup.Count();
  // Nothing is printed unless there are more entries than fit the grid. With 7 entries and maximo
  // 5, the 6th and 7th are listed, and a negative maximo starts from the first.
  if (n <= maximo) return "";
  std::string r = "DUPLICATAS (CONTINUAÇÃO):";
  for (int i = std::max(maximo, 0); i < n; ++i) {
    const auto& d = *nfe.Cobr.Dup[i];
    r += "\nNº " + d.nDup + " - VENC. " + DataOuVazio(d.dVenc) + " - VALOR " + Valor(d.vDup);
  }
  return r;
}

std::string PagamentosExcedentes(const TNFe& nfe, int maximo) {
  const int n = nfe.pag.Count();
  // This follows the same rule as DuplicatasExcedentes, but for payments, and with the description
  // not shortened.
  if (n <= maximo) return "";
  std::string r = "PAGAMENTO (CONTINUAÇÃO):";
  for (int i = std::max(maximo, 0); i < n; ++i) {
    const auto& p = *nfe.pag[i];
    r += "\n" + FormaPagamentoParaDescricao(p.tPag, p.xPag) + " - VALOR " + Valor(p.vPag);
  }
  return r;
}

TFaturaDANFe MontarFaturaDANFe(const TNFe& nfe, bool exibeCampoFatura, TFormaDANFe forma,
                               bool simplificado) {
  const TFat& fat = nfe.Cobr.Fat;
  TFaturaDANFe r;
  r.Visivel = exibeCampoFatura;
  r.LegendaPagamento = "PAGAMENTO";
  // Layouts before 4.0 take the payment type from indPag. Only "OUTROS" hides the box when there
  // is no invoice number.
  if (static_cast<double>(nfe.infNFe.Versao) < 4.0) {
    switch (nfe.Ide.indPag) {
      case ipVista:
        r.Pagamento = forma == TFormaDANFe::Paisagem ? "PAGAMENTO À VISTA" : "PAGAMENTO A VISTA";
        break;
      case ipPrazo:
        r.Pagamento = "PAGAMENTO A PRAZO";
        break;
      case ipOutras:
        r.Pagamento = "OUTROS";
        r.Visivel = !fat.nFat.empty() && exibeCampoFatura;
        break;
      default:
        break;
    }
  } else {
    // From 4.0 on, the box shows only when there is an invoice number and the option is on. The
    // full form drops the legend and titles the box "DADOS DA FATURA".
    if (simplificado) {
      r.Pagamento = "Fatura";
    } else {
      r.LegendaPagamento.clear();
      r.Pagamento = "DADOS DA FATURA";
    }
    r.Visivel = !fat.nFat.empty() && exibeCampoFatura;
  }
  // Invoice values are filled only when an invoice number exists.
  r.ComNumero = !fat.nFat.empty();
  if (r.ComNumero) {
    r.Numero = fat.nFat;
    r.ValorOriginal = Valor(fat.vOrig);
    r.ValorDesconto = Valor(fat.vDesc);
    r.ValorLiquido = Valor(fat.vLiq);
  }
  return r;
}

TLinhaImpostos MontarLinhaImpostos(double vTotTrib, bool imprimeTributosNormal, int quartoDivisor,
                                   int quintoDivisor, int passoComTributos,
                                   int passoSemTributos) {
  TLinhaImpostos r;
  r.TributosVisivel = vTotTrib > 0 && imprimeTributosNormal;
  if (r.TributosVisivel) {
    const int p = passoComTributos;
    // The divisors step back from the fourth divisor, with the fifth added. For example, fourth
    // 400 and step 50 give 250, 300, 350, 400 and the fifth. Without taxes, fifth 500 and step 60
    // give 320, 380, 440, 500.
    r.Divisores = {quartoDivisor - 3 * p, quartoDivisor - 2 * p, quartoDivisor - p, quartoDivisor,
                   quintoDivisor};
  } else {
    const int p = passoSemTributos;
    r.Divisores = {quintoDivisor - 3 * p, quintoDivisor - 2 * p, quintoDivisor - p, quintoDivisor};
  }
  return r;
}

bool ISSQNVisivel(const TNFe& nfe, bool exibeDadosISSQN) {
  const TISSQNtot& t = nfe.Total.ISSQNtot;
  const double soma = t.vServ.ToDouble() + t.vBC.ToDouble() + t.vISS.ToDouble();
  // The option forces the ISSQN block on. Otherwise it shows only when the service totals are
  // above 0 and the issuer has a municipal registration.
  return exibeDadosISSQN || (soma > 0 && !nfe.Emit.IM.empty());
}

TTransporteDANFe MontarTransporteDANFe(const TNFe& nfe) {
  const TTransp& t = nfe.Transp;
  TTransporteDANFe r;
  bool ok = false;
  const TfscVersaoDF versao = NumeroParaVersaoDF(ok, nfe.infNFe.Versao);
  r.ModalidadeFrete = ModalidadeFreteParaDescricao(t.modFrete, versao);
  r.CNPJCPF = CNPJouCPFFormatado(t.Transporta.CNPJCPF);
  r.Nome = t.Transporta.xNome;
  r.IE = t.Transporta.IE;
  r.Endereco = t.Transporta.xEnder;
  r.Municipio = t.Transporta.xMun;
  r.UF = t.Transporta.UF;
  r.CodigoANTT = t.veicTransp.RNTC;
  r.Placa = t.veicTransp.placa;
  r.UFVeiculo = t.veicTransp.UF;
  for (int i = 0; i < t.Vol.Count(); ++i) {
    const auto& v = *t.Vol[i];
    TVolumeDANFe vol;
    // A zero quantity or weight prints an empty field rather than 0.
    if (v.qVol > 0) vol.Quantidade = std::to_string(v.qVol);
    vol.Especie = v.esp;
    vol.Marca = v.marca;
    vol.Numeracao = v.nVol;
    if (v.pesoB.ToDouble() > 0) vol.PesoBruto = DecimalFormatadoBr(v.pesoB.ToDouble(), ",0.000");
    if (v.pesoL.ToDouble() > 0) vol.PesoLiquido = DecimalFormatadoBr(v.pesoL.ToDouble(), ",0.000");
    r.Volumes.push_back(std::move(vol));
  }
  // The list always has at least one row, so the volumes line prints even when the note has no
  // volumes.
  if (r.Volumes.empty()) r.Volumes.emplace_back();
  return r;
}

TColunasValores MontarColunasValores(bool descontoVisivel, int quantidadeX, int descontoDireita,
                                     const TColunasValores& comDesconto) {
  TColunasValores r = comDesconto;
  r.DescontoVisivel = descontoVisivel;
  if (!descontoVisivel) {
    // Without a discount column, the space up to the discount's right edge, less 12 for gaps, is
    // split into three equal columns. For example, x 300 and edge 480 give w = 56: quantity at
    // 300, unit at 360, total at 420 with width 60.
    const int w = (descontoDireita - quantidadeX - 12) / 3;
    r.Quantidade = {quantidadeX, w};
    r.DivisorUnitario = quantidadeX + w + 2;
    r.ValorUnitario = {quantidadeX + w + 4, w};
    r.DivisorTotal = r.ValorUnitario.X + w + 2;
    r.Total.X = r.ValorUnitario.X + w + 4;
    r.Total.Largura = descontoDireita - r.Total.X;
  }
  // Narrow columns get short legends. In the example, 56 ≥ 48 gives "QUANTIDADE", 56 < 62 gives
  // "UNITÁRIO" on the upper line, and 60 ≥ 53 gives "VALOR TOTAL".
  r.LegendaQuantidade = r.Quantidade.Largura < 48 ? "QUANT." : "QUANTIDADE";
  r.LegendaUnitarioSuperior = r.ValorUnitario.Largura < 62;
  r.LegendaUnitario = r.LegendaUnitarioSuperior ? "UNITÁRIO" : "VALOR UNITÁRIO";
  r.LegendaTotalSuperior = r.Total.Largura < 53;
  r.LegendaTotal = r.LegendaTotalSuperior ? "TOTAL" : "VALOR TOTAL";
  return r;
}

std::string LegendaCodigo(int largura) {
  return largura < 114 ? "CÓDIGO DO PROD. / SERV." : "CÓDIGO DO PRODUTO / SERVIÇO";
}

std::string LegendaDescricao(int largura) {
  return largura < 73 ? "DESCR. PROD. / SERV." : "DESCRIÇÃO DO PRODUTO / SERVIÇO";
}

TDivisaoInformacoes DividirInformacoesComplementares(
    const std::string& texto, const std::function<bool(const std::string&)>& cabe) {
  // The search assumes cabe is monotonic: if a prefix does not fit, no longer prefix fits.
  if (cabe(texto)) return {texto, {}};
  // Cutting at the last separator until the rest fits keeps the longest
  // prefix that fits; a text that fits grows only by adding, so a binary
  // search over the separators finds the same cut in logarithmic steps.
  std::vector<std::size_t> cortes;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == ' ' || texto[i] == '\r' || texto[i] == '\n') cortes.push_back(i);
  }
  std::size_t baixo = 0, alto = cortes.size();  // answer in [baixo, alto): count that fit
  while (baixo < alto) {
    // Rounding the midpoint up makes baixo advance on every success, so the loop cannot stall.
    // baixo ends as the number of separators whose prefix fits.
    const std::size_t meio = (baixo + alto + 1) / 2;
    if (cabe(texto.substr(0, cortes[meio - 1]))) {
      baixo = meio;
    } else {
      alto = meio - 1;
    }
  }
  if (baixo == 0) return {{}, texto};
  const std::size_t corte = cortes[baixo - 1];
  // The separator at the cut belongs to neither part. For example, "aa bb cc" with "aa bb" fitting
  // gives "aa bb" and "cc". When no prefix fits, everything goes to the continuation.
  return {texto.substr(0, corte), texto.substr(corte + 1)};
}

TDivisaoInformacoes DividirNoCaractere(const std::string& texto,
                                       const std::function<bool(const std::string&)>& cabe) {
  std::vector<std::size_t> cortes;
  for (std::size_t i = 1; i <= texto.size(); ++i) {
    // Cuts fall only before bytes that are not UTF-8 continuation bytes, or at the end, so no
    // multi-byte character is split.
    if (i == texto.size() || (static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80)
      cortes.push_back(i);
  }
  if (cortes.empty()) return {};
  // baixo starts at 1, so at least one character is taken even if it does not fit. Any non-empty
  // text therefore returns a non-empty first part.
  std::size_t baixo = 1, alto = cortes.size();  // characters that fit, at least one
  while (baixo < alto) {
    const std::size_t meio = (baixo + alto + 1) / 2;
    if (cabe(texto.substr(0, cortes[meio - 1]))) {
      baixo = meio;
    } else {
      alto = meio - 1;
    }
  }
  const std::size_t corte = cortes[baixo - 1];
  return {texto.substr(0, corte), texto.substr(corte)};
}

std::vector<std::string> DividirEmPartes(const std::string& texto,
                                         const std::function<bool(const std::string&)>& cabe) {
  std::vector<std::string> partes;
  std::string resto = texto;
  while (!resto.empty()) {
    TDivisaoInformacoes d = DividirInformacoesComplementares(resto, cabe);
    // If no word boundary leaves a prefix that fits, the text is cut at characters. Because that
    // cut always takes at least one character, each pass shortens the rest and the loop ends.
    if (d.Primeira.empty()) d = DividirNoCaractere(resto, cabe);
    if (d.Primeira.empty()) break;
    partes.push_back(std::move(d.Primeira));
    resto = std::move(d.Continuacao);
  }
  return partes;
}

std::string QuebrasParaLF(std::string_view texto) {
  std::string s;
  s.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // CR and CRLF become a single LF. For example, "a\r\nb\rc" gives "a\nb\nc".
    if (texto[i] == '\r') {
      s += '\n';
      if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      s += texto[i];
    }
  }
  return s;
}

std::string NumeroNFAgrupado(int nNF) { return DecimalFormatadoBr(nNF, "000,000,000"); }

TInformacoesPDF InformacoesPDFNota(std::string_view prefixo, const TNFe& nfe, bool comValor) {
  const std::string numero = NumeroNFAgrupado(nfe.Ide.nNF);
  TInformacoesPDF r;
  r.Titulo = std::string(prefixo) + " - Nota fiscal nº " + numero;
  // The keywords hold the number, issue date, recipient and raw CNPJ/CPF. The total value is added
  // only when comValor is true.
  r.PalavrasChave = "Número:" + numero + "; Data de emissão: " + DataOuVazio(nfe.Ide.dEmi) +
                    "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF;
  if (comValor) r.PalavrasChave += "; Valor total: " + Valor(nfe.Total.ICMSTot.vNF);
  return r;
}

std::string EnderecoSimplificado(const TEnderecoNFe& e) {
  std::string s = e.xLgr;
  // This follows the same "0" rule as EnderecoComNumero, but the complement and district are
  // joined with commas and the text is not trimmed.
  if (e.nro != "0") s += ", " + e.nro;
  if (!e.xCpl.empty()) s += ", " + e.xCpl;
  if (!e.xBairro.empty()) s += ", " + e.xBairro;
  return s + ", " + e.xMun + "/ " + e.UF;
}

std::string DescricaoItemSimplificado(const TDetCollectionItem& item) {
  std::string s = item.Prod.xProd;
  if (!item.infAdProd.empty()) s += "\n\nInfAd: " + item.infAdProd;
  return s;
}

std::string CSTItem(const TDetCollectionItem& item, TfscCRT crt) {
  const TICMS& icms = item.Imposto.ICMS;
  // The origin text is followed by the CSOSN for Simples Nacional issuers, or by the CST for
  // everyone else.
  return OrigemMercadoriaParaTexto(icms.orig) + (crt == crtSimplesNacional
                                                      ? CSOSNIcmsParaTexto(icms.CSOSN)
                                                      : CSTIcmsParaTexto(icms.CST));
}

TSimplificadoDANFe MontarSimplificadoDANFe(const TNFe& nfe, bool cancelada,
                                           std::string_view protocoloComponente,
                                           std::string_view nomeEmitente) {
  const TIde& ide = nfe.Ide;
  const TProcNFe& prot = nfe.procNFe;
  const int cStat = prot.cStat;
  TSimplificadoDANFe r;
  r.Titulo = "NF-e: " + NumeroNFAgrupado(ide.nNF);
  r.LegendaProtocolo = "Protocolo de Autorização:";
  // The legend changes only for normal and SCAN emission with a known code. All other cases keep
  // the default with the colon.
  if (ide.tpEmis == teNormal || ide.tpEmis == teSCAN) {
    if (cStat == 100) {
      r.LegendaProtocolo = "Protocolo de Autorização";
    } else if (cStat == 101 || cStat == 151 || cStat == 155) {
      r.LegendaProtocolo = "Protocolo de Homologação de Cancelamento";
    } else if (cStat == 110) {
      r.LegendaProtocolo = "Protocolo de Denegação de Uso";
    }
  }
  r.ValorProtocolo = protocoloComponente.empty()
                         ? prot.nProt + " " + DataHoraOuVazio(prot.dhRecbto)
                         : std::string(protocoloComponente);
  r.TipoEmissao = EmContingenciaFS(ide.tpEmis) ? "CONTINGENCIA FS-DA" : "EMISSÃO NORMAL";
  r.LinhaNumero =
      "Número: " + NumeroNFAgrupado(ide.nNF) + " - Série: " + InteiroComZeros(ide.serie, 3);
  r.LinhaEmissao = "Emissão: " + DataHoraOuVazio(ide.dEmi);
  r.Emitente = {std::string(nomeEmitente), EnderecoSimplificado(nfe.Emit.EnderEmit),
                "CNPJ: " + CNPJouCPFFormatado(nfe.Emit.CNPJCPF) + " IE: " + nfe.Emit.IE};
  r.Destinatario = {nfe.Dest.xNome, EnderecoSimplificado(nfe.Dest.EnderDest),
                    "CPF/CNPJ: " + CNPJouCPFFormatado(nfe.Dest.CNPJCPF) + " IE: " + nfe.Dest.IE};
  // Each message that applies replaces the one before: the last one prints.
  const auto mensagem = [&r](std::string texto) {
    r.MensagemVisivel = true;
    r.Mensagem = std::move(texto);
  };
  if (ide.tpAmb == taHomologacao) mensagem("HOMOLOGAÇÂO - SEM VALOR FISCAL");
  if (cStat > 0 && (cancelada || cStat == 101 || cStat == 151 || cStat == 155)) {
    mensagem("NF-e CANCELADA");
  }
  if (cStat == 110) mensagem("NF-e DENEGADA");
  // Any other code the authority returned prints its reason.
  if (cStat > 0 && cStat != 100 && cStat != 101 && cStat != 110 && cStat != 151 && cStat != 155) {
    mensagem(prot.xMotivo);
  }
  if (EmContingenciaFS(ide.tpEmis)) {
    mensagem("DANFE em Contingencia - impresso em decorrencia de problemas tecnicos");
  }
  r.LegendaCST = nfe.Emit.CRT == crtSimplesNacional ? "Csosn/Cst" : "Cst";
  r.QuantidadeItens = std::to_string(nfe.Det.Count());
  r.ValorTotal = Valor(nfe.Total.ICMSTot.vNF);
  const double vNF = nfe.Total.ICMSTot.vNF.ToDouble();
  const double vTotTrib = nfe.Total.ICMSTot.vTotTrib.ToDouble();
  // The percentage is the tax over the note's total. For example, 30 over 200 gives 15; a zero
  // total gives 0 rather than dividing.
  const double p = vNF > 0 ? vTotTrib / vNF * 100 : 0;
  r.Tributos = "Valor aprox. dos tributos: " + DecimalFormatadoBr(vTotTrib) + "(" +
               DecimalFormatadoBr(p) + "%)(Fonte: IBPT)";
  return r;
}

std::string TextoAmbiente(TfscTipoAmbiente tpAmb) {
  return tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL";
}

namespace {

// The template accepts both the issuer's and the recipient's address types. The complement follows
// the number after a space, and only when present.
template <class Endereco>
TParteEvento ParteEvento(const std::string& nome, const std::string& documento,
                         const Endereco& e, const std::string& ie) {
  TParteEvento p;
  p.Nome = nome;
  p.CNPJCPF = CNPJouCPFFormatado(documento);
  p.Endereco = e.xLgr + ", " + e.nro + (e.xCpl.empty() ? "" : " " + e.xCpl);
  p.Bairro = e.xBairro;
  p.CEP = CEPFormatadoDeInteiro(e.CEP);
  p.Municipio = e.xMun;
  p.Fone = FormatarTelefone(e.fone);
  p.UF = e.UF;
  p.IE = ie;
  return p;
}

}  // namespace

TEventoDANFe MontarEventoDANFe(const TInfEventoCollectionItem& evento, const TNFe* nfe) {
  const TInfEvento& inf = evento.InfEvento;
  const TRetInfEvento& ret = evento.RetInfEvento;
  const TDetEvento& det = inf.detEvento;
  const std::string& chave = inf.chNFe;
  TEventoDANFe r;
  // Model, series and number are cut from fixed positions of the key. The number prints as three
  // groups of three digits, so "000001234" becomes "000.001.234".
  r.Modelo = Copiar(chave, 21, 2);
  r.Serie = Copiar(chave, 23, 3);
  r.Numero = Copiar(chave, 26, 3) + "." + Copiar(chave, 29, 3) + "." + Copiar(chave, 32, 3);
  r.MesAno = Copiar(chave, 5, 2) + "/" + Copiar(chave, 3, 2);
  r.Chave = chave;
  r.ChaveFormatada = ChaveAcessoFormatada(chave);
  r.Orgao = std::to_string(inf.cOrgao());
  r.Ambiente = TextoAmbiente(inf.tpAmb);
  r.DataHoraEvento = DataHoraFormatada(inf.dhEvento);
  r.Evento = inf.TipoEvento();
  r.DescricaoEvento = inf.DescEvento();
  r.Sequencia = std::to_string(inf.nSeqEvento);
  r.Versao = inf.versaoEvento;
  r.Status = std::to_string(ret.cStat) + " - " + ret.xMotivo;
  r.Protocolo = ret.nProt;
  r.DataHoraRegistro = DataHoraFormatada(ret.dhRegEvento);
  r.Autor = DocumentoAutorEventoFormatado(inf);
  // Issuer and recipient print only when the given note is the one the event refers to.
  if (nfe && EhNotaDoEvento(*nfe, inf)) {
    r.ComNota = true;
    r.Emitente = ParteEvento(nfe->Emit.xNome, nfe->Emit.CNPJCPF, nfe->Emit.EnderEmit, nfe->Emit.IE);
    r.Destinatario =
        ParteEvento(nfe->Dest.xNome, nfe->Dest.CNPJCPF, nfe->Dest.EnderDest, nfe->Dest.IE);
  }
  const auto bandas = [&r](bool justificativa, bool condicoes, bool legendaCorrecao,
                           bool correcao) {
    r.JustificativaVisivel = justificativa;
    r.CondicoesVisivel = condicoes;
    r.LegendaCorrecaoVisivel = legendaCorrecao;
    r.CorrecaoVisivel = correcao;
  };
  // Cancellation by substitution does not call bandas, so its band flags stay as TEventoDANFe sets
  // them. Any other event type fills only the common fields.
  switch (inf.tpEvento) {
    case teCCe:
      bandas(false, true, true, true);
      r.Titulo = "CARTA DE CORREÇÃO ELETRÔNICA";
      r.LegendaCondicoes = "CONDIÇÕES DE USO";
      // Semicolons become line breaks, and ": I" is split after the colon, so each numbered
      // condition starts on its own line.
      r.Condicoes = TrocarTexto(TrocarTexto(det.xCondUso(), ";", "\n"), ": I", ":\nI");
      r.Correcao = TrocarTexto(det.xCorrecao, ";", "\n");
      break;
    case teCancelamento:
      bandas(true, false, false, false);
      r.Titulo = "CANCELAMENTO DE NF-E";
      r.Justificativa = det.xJust;
      break;
    case teManifDestConfirmacao:
      bandas(true, false, false, false);
      r.Titulo = "CONFIRMAÇÃO DA OPERAÇÃO";
      break;
    case teManifDestCiencia:
      bandas(true, false, false, false);
      r.Titulo = "CIÊNCIA DA EMISSÃO/OPERAÇÃO";
      break;
    case teManifDestDesconhecimento:
      bandas(true, false, false, false);
      r.Titulo = "DESCONHECIMENTO DA OPERAÇÃO";
      break;
    case teManifDestOperNaoRealizada:
      bandas(true, false, false, false);
      r.Titulo = "OPERAÇÃO NÃO REALIZADA";
      r.Justificativa = det.xJust;
      break;
    case teEPECNFe:
      bandas(false, true, false, false);
      r.Titulo = "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC";
      r.LegendaCondicoes = "DESCRIÇÃO";
      // The EPEC text is padded label columns, with each value formatted by mask 4.
      r.Condicoes = "Destinatário    : " + det.dest.CNPJCPF + "\n" +
                    "Valor da Nota   : " + DecimalFormatadoPorMascara(4, det.vNF.ToDouble()) +
                    "\n" + "Valor do ICMS   : " +
                    DecimalFormatadoPorMascara(4, det.vICMS.ToDouble()) + "\n" +
                    "Valor do ICMS ST: " + DecimalFormatadoPorMascara(4, det.vST.ToDouble());
      break;
    case teCancSubst:
      r.Titulo = "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO";
      r.Justificativa = det.xJust + "\n" + det.chNFeRef;
      break;
    default:
      break;
  }
  return r;
}

std::string LinhaUsuarioImpressao(std::string_view usuario, TDateTime agora) {
  // With no user, no line prints. A zero time means the current time.
  if (usuario.empty()) return {};
  return "DATA / HORA DA IMPRESSÃO: " + DataHoraFormatada(agora != 0 ? agora : Now()) + " - " + std::string(usuario);
}

TInutilizacaoDANFe MontarInutilizacaoDANFe(const TRetInutNFe& ret, std::string_view sistema,
                                           std::string_view usuario,
                                           std::string_view sistemaPadrao, TDateTime agora) {
  TInutilizacaoDANFe r;
  r.Orgao = std::to_string(ret.cUF);
  r.Ambiente = TextoAmbiente(ret.tpAmb);
  r.Ano = std::to_string(ret.ano);
  r.CNPJ = DocumentoInutilizacaoFormatado(ret.CNPJ);
  r.Modelo = std::to_string(ret.Modelo);
  r.Serie = std::to_string(ret.Serie);
  r.Numeracao = std::to_string(ret.nNFIni) + " a " + std::to_string(ret.nNFFin);
  r.Status = std::to_string(ret.cStat) + " - " + ret.xMotivo;
  // A reply without a receipt time prints the zero date-time, as stored.
  r.Protocolo = ret.nProt + " " + DataHoraFormatada(ret.dhRecbto);
  r.Justificativa = ret.xJust;
  // A zero time means the current time.
  r.DataHoraImpressao = "DATA E HORA DA IMPRESSÃO: " + DataHoraFormatada(agora != 0 ? agora : Now());
  r.Sistema = Aparar(sistema);
  // The system name and user are joined with " - " when both are present. If both are empty, the
  // line falls back to "Desenvolvido por" plus the default name.
  if (!usuario.empty()) {
    r.Sistema = r.Sistema.empty() ? std::string(usuario) : r.Sistema + " - " + std::string(usuario);
  }
  if (r.Sistema.empty()) r.Sistema = "Desenvolvido por " + std::string(sistemaPadrao);
  return r;
}

}  // namespace vizu
