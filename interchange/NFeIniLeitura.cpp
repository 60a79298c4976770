// NF-e INI import: one pass over the document's groups in a fixed order,
// each section read through its key table (NFeIniTabelas.h). What is
// written here is only what the tables cannot say: which of two section
// names counts, which key proves an entry present, where a list ends, when
// a group is read at all, and the defaults taken from the configuration.
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "interchange/NFeIni.h"
#include "interchange/NFeIniTabelas.h"

namespace vizu {

namespace {

using namespace ini;

// Only the first occurrence of a section counts: the lines of a repeated
// one are dropped before the INI object sees them.
ListaDeTextos SemSecoesRepetidas(const ListaDeTextos& linhas) {
  // Works line by line on the raw text. A trimmed line in brackets is a header, and its trimmed,
  // upper-cased name decides whether the lines up to the next header are kept. Example: [Total]
  // followed later by [ total ] keeps only the first block. Lines before any header are kept.
  ListaDeTextos r;
  r.reserve(linhas.size());
  std::unordered_set<std::string> vistas;
  bool pular = false;
  for (const auto& linha : linhas) {
    const std::string s = Aparar(linha);
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
      pular = !vistas.insert(MaiusculasASCII(Aparar(std::string_view(s).substr(1, s.size() - 2)))).second;
    }
    if (!pular) r.push_back(linha);
  }
  return r;
}

// "Present" in the presence tests: neither the marker default nor empty.
bool Presente(std::string_view valor) { return !valor.empty() && valor != "FIM"; }

using TPadroes = std::vector<std::pair<std::string_view, std::string>>;

// The INI document of the text, with an index over it: the format's reads
// go by name, and a large note has thousands of sections.
class TLeitorIni {
 public:
  // Loads the text through TMemIniFile and indexes its lines. A bracketed line selects the
  // section; a line with '=' adds the upper-cased text before it as the key and the rest as the
  // raw value. Lines before the first header and lines without '=' are ignored. try_emplace keeps
  // the first value of a repeated key.
  explicit TLeitorIni(std::string_view iniOuArquivo) {
    TMemIniFile ini;
    ini.SetStrings(SemSecoesRepetidas(LinhasIniDeArquivoOuTexto(iniOuArquivo)));
    std::unordered_map<std::string, std::string>* atual = nullptr;
    for (const auto& linha : ini.GetStrings()) {
      if (linha.size() >= 2 && linha.front() == '[' && linha.back() == ']') {
        atual = &secoes_[MaiusculasASCII(std::string_view(linha).substr(1, linha.size() - 2))];
        continue;
      }
      const std::size_t igual = linha.find('=');
      if (atual && igual != std::string::npos)
        atual->try_emplace(MaiusculasASCII(std::string_view(linha).substr(0, igual)), linha.substr(igual + 1));
    }
  }

  // Section lookup ignores ASCII letter case, as every lookup in this reader does; this is how
  // NFref matches the writer's NFRef and ICMSUFDest matches its ICMSUFDEST.
  bool Existe(const std::string& secao) const { return secoes_.count(MaiusculasASCII(secao)) != 0; }

  // Returns nullopt when the section or the key is missing, so an absent key can be told from one
  // written with an empty value. The stored text is unescaped on each read.
  std::optional<std::string> Valor(const std::string& secao, std::string_view chave) const {
    const auto s = secoes_.find(MaiusculasASCII(secao));
    if (s == secoes_.end()) return std::nullopt;
    const auto v = s->second.find(MaiusculasASCII(chave));
    if (v == s->second.end()) return std::nullopt;
    return DesescaparValorIni(v->second);
  }
  // The default applies only to an absent key; a key that is present but empty yields an empty
  // string.
  std::string Ler(const std::string& secao, std::string_view chave, std::string_view padrao) const {
    auto v = Valor(secao, chave);
    return v ? *v : std::string(padrao);
  }

  // The first name of a numbered group whose section exists, else the second.
  std::string Escolher(std::string_view primeiro, std::string_view segundo,
                       std::initializer_list<TContador> contadores = {}) const {
    // Example: Escolher("Produto", "det", {{2, 3}}) gives the Produto name when that section
    // exists and the det name otherwise. It gives the det name even when neither exists, and reads
    // then fall back to their defaults.
    std::string nome = NomeSecao(primeiro, contadores);
    return Existe(nome) ? nome : NomeSecao(segundo, contadores);
  }

  // ReadInteger nested over the names: the first present name whose value is
  // an integer, else the default.
  int LerInteiro(const std::string& secao, std::initializer_list<std::string_view> nomes, int padrao) const {
    // A present value that does not parse falls through to the next name. Example: cMunFG=abc and
    // CidadeCod=12 gives 12; both missing gives padrao.
    for (auto nome : nomes) {
      int v = 0;
      if (auto s = Valor(secao, nome); s && LerInteiroIni(*s, v)) return v;
    }
    return padrao;
  }

  template <class R>
  void LerTabela(const std::string& secao, R& raiz, const TTabelaIni& tabela, const TPadroes& padroes = {},
                 std::initializer_list<std::string_view> pular = {}) const {
    // Reads each key of the table unless it is marked kNaoLer or listed in pular. A default from
    // padroes replaces the table's own, and the last matching pair wins. Each key read is assigned
    // even when the section is absent, so reading a missing section sets the fields to their
    // defaults. The exception is a kSePreenchido key whose result is empty.
    for (const auto& c : tabela.chaves) {
      if (c.marcas & kNaoLer) continue;
      bool pula = false;
      for (auto p : pular) pula = pula || p == c.chave;
      if (pula) continue;
      std::optional<std::string> padrao;
      for (const auto& [chave, valor] : padroes)
        if (chave == c.chave) padrao = valor;
      LerChave(secao, raiz, tabela, c, padrao);
    }
  }

 private:
  // The names of a key in reading order: the tag key, then its aliases
  // (the other way round where the alias counts first).
  static std::vector<std::string_view> Nomes(const TChaveIni& c) {
    // Example: key K with apelidos "A|B" gives K, A, B, or A, B, K when kApelidoPrimeiro is set;
    // empty apelidos give K alone.
    std::vector<std::string_view> apelidos;
    for (std::string_view resto = c.apelidos; !resto.empty();) {
      const std::size_t barra = resto.find('|');
      apelidos.push_back(resto.substr(0, barra));
      resto = barra == std::string_view::npos ? std::string_view{} : resto.substr(barra + 1);
    }
    std::vector<std::string_view> r;
    if (!(c.marcas & kApelidoPrimeiro)) r.push_back(c.chave);
    r.insert(r.end(), apelidos.begin(), apelidos.end());
    if (c.marcas & kApelidoPrimeiro) r.push_back(c.chave);
    return r;
  }

  template <class R>
  void LerChave(const std::string& secao, R& raiz, const TTabelaIni& tabela, const TChaveIni& c,
                const std::optional<std::string>& padraoDado) const {
    // A table default that starts with '@' names another field of raiz, and that field's current
    // text becomes the default. Keys are read in table order, so such a field has already been
    // read when it comes earlier in the table. A default passed in padroes is taken literally.
    std::string padrao = padraoDado ? *padraoDado : std::string(c.padrao);
    if (!padraoDado && !padrao.empty() && padrao[0] == '@')
      CampoOuFalha(raiz, std::string_view(padrao).substr(1),
                   [&](const auto& origem) { padrao = TextoDoCampo(origem, 0); });
    const auto nomes = Nomes(c);
    CampoOuFalha(raiz, tabela.Caminho(c), [&](auto& campo) {
      using T = std::remove_cvref_t<decltype(campo)>;
      // Integer fields not marked kEstrito take the first name whose value parses as an integer,
      // skipping present but invalid values. With none, they take the default if it parses, else
      // 0.
      if constexpr (std::is_same_v<T, int>) {
        if (!(c.marcas & kEstrito)) {
          int v = 0;
          for (auto nome : nomes)
            if (auto s = Valor(secao, nome); s && LerInteiroIni(*s, v)) {
              campo = v;
              return;
            }
          campo = LerInteiroIni(padrao, v) ? v : 0;
          return;
        }
      }
      // Every other field takes the first name present, even if its value is empty, and otherwise
      // the default. kSePreenchido keeps the field as it was when that text is empty.
      std::string valor = padrao;
      for (auto nome : nomes)
        if (auto s = Valor(secao, nome)) {
          valor = std::move(*s);
          break;
        }
      if ((c.marcas & kSePreenchido) && valor.empty()) return;
      bool ok = true;
      DefinirCampo(campo, valor, c.marcas, ok);
    });
  }

  // Upper-cased section name -> upper-cased key -> value (first occurrence).
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> secoes_;
};

// Reads the tax group of an IPI, PIS or COFINS section: the CST when present
// and, only when it is one of the enumeration's codes, the other keys.
template <class G, class F>
void LerComCST(const TLeitorIni& l, const std::string& secao, G& grupo, const TTabelaIni& tabela, F converter) {
  // The CST is stored whatever the converter reports. The rest of the table is read only when ok
  // is set, and CST is excluded from that read so the table does not assign it again.
  const std::string t = l.Ler(secao, "CST", "FIM");
  if (!Presente(t)) return;
  bool ok = false;
  grupo.CST = converter(ok, t);
  if (ok) l.LerTabela(secao, grupo, tabela, {}, {"CST"});
}

// PIS ST and COFINS ST are read when any of base and quantity is given,
// under the long names or the tag names.
template <class G>
void LerST(const TLeitorIni& l, const std::string& secao, G& grupo, const TTabelaIni& tabela) {
  // The defaults F and IM join to FIM only when both long names are absent; then the tag names are
  // tried the same way. Example: ValorBase absent and Quantidade=2 gives F2, so the group is read.
  // Both long names present but empty give an empty string, so it is not read.
  std::string s = l.Ler(secao, "ValorBase", "F") + l.Ler(secao, "Quantidade", "IM");
  if (s == "FIM") s = l.Ler(secao, "vBC", "F") + l.Ler(secao, "qBCProd", "IM");
  if (s != "FIM" && !s.empty()) l.LerTabela(secao, grupo, tabela);
}

void LerReferencias(const TLeitorIni& l, TNFe& nfe) {
  for (int i = 1;; ++i) {
    const std::string secao = NomeSecao("NFref", {{i, 3}});
    // Tipo is read twice: t with FIM, to detect an absent or empty key, and tipo upper-cased with
    // NFe as the default, for the table choice.
    const std::string t = l.Ler(secao, "Tipo", "FIM");
    std::string tipo = MaiusculasASCII(l.Ler(secao, "Tipo", "NFe"));
    if (t == "FIM" || t.empty()) {
      // Without a Tipo, the type comes from the first non-empty key in this order; example: refCTe
      // and CNPJ both set gives CTE. If no such key is found the list ends, so references must be
      // numbered without gaps.
      static constexpr std::pair<std::string_view, std::string_view> kInferencia[] = {
          {"refNFe", "NFE"}, {"refNFeSig", "NFE"}, {"refCTe", "CTE"}, {"nECF", "ECF"}, {"IE", "NFP"}, {"CNPJ", "NF"}};
      tipo.clear();
      for (const auto& [chave, kind] : kInferencia)
        if (tipo.empty() && !l.Ler(secao, chave, "").empty()) tipo = kind;
      if (tipo.empty()) break;
    }
    // An explicit Tipo outside the five known ones still adds an empty reference, and the loop
    // goes on.
    TNFrefCollectionItem& ref = *nfe.Ide.NFref.New();
    if (tipo == "NFE") l.LerTabela(secao, ref, Chaves(kRefNFe));
    else if (tipo == "NF") l.LerTabela(secao, ref, Chaves(kRefNF, "RefNF."));
    else if (tipo == "NFP") l.LerTabela(secao, ref, Chaves(kRefNFP, "RefNFP."));
    else if (tipo == "CTE") l.LerTabela(secao, ref, Chaves(kRefCTe));
    else if (tipo == "ECF") l.LerTabela(secao, ref, Chaves(kRefECF, "RefECF."));
  }
}

void LerPartes(const TLeitorIni& l, TNFe& nfe) {
  std::string secao = l.Escolher("Emitente", "emit");
  l.LerTabela(secao, nfe.Emit, Chaves(kEmit));
  l.LerTabela(secao, nfe.Emit.EnderEmit, Chaves(kEndereco));
  // cUF defaults to the IBGE code of the emitter's UF, so the address must be read first. cMunFG
  // is taken only when Ide left it at 0: from cMunFG, then CidadeCod, else the emitter's
  // municipality.
  nfe.Ide.cUF = l.LerInteiro(secao, {"cUF"}, SiglaUFParaCodigoIBGE(nfe.Emit.EnderEmit.UF));
  if (nfe.Ide.cMunFG == 0) nfe.Ide.cMunFG = l.LerInteiro(secao, {"cMunFG", "CidadeCod"}, nfe.Emit.EnderEmit.cMun);

  // Avulsa is read only with a non-empty CNPJ, so its defaults are not applied otherwise.
  if (!l.Ler("Avulsa", "CNPJ", "").empty()) l.LerTabela("Avulsa", nfe.Avulsa, Chaves(kAvulsa));

  secao = l.Escolher("Destinatario", "dest");
  l.LerTabela(secao, nfe.Dest, Chaves(kDest));
  l.LerTabela(secao, nfe.Dest.EnderDest, Chaves(kEndereco));

  // A place is read only when its document number (the table's first key,
  // read on its own first) is given; otherwise the group is not touched.
  auto local = [&](const std::string& sec, TLocalNFe& grupo) {
    TLocalNFe vazio;
    l.LerTabela(sec, vazio, Chaves(std::span(kLocal).first(1)));
    if (!vazio.CNPJCPF.empty()) l.LerTabela(sec, grupo, Chaves(kLocal));
  };
  local("Retirada", nfe.Retirada);
  local("Entrega", nfe.Entrega);

  // Each autXML entry is looked up at width 3 and then at width 2, the width the writer uses.
  // Within a section, CNPJ wins over CPF, which wins over CNPJCPF. The list ends at the first
  // number where neither width gives a present value.
  for (int i = 1;; ++i) {
    auto cadeia = [&](int largura) {
      const std::string sec = NomeSecao("autXML", {{i, largura}});
      return SomenteDigitos(l.Ler(sec, "CNPJ", l.Ler(sec, "CPF", l.Ler(sec, "CNPJCPF", "FIM"))));
    };
    std::string v = cadeia(3);
    if (!Presente(v)) v = cadeia(2);
    if (!Presente(v)) break;
    nfe.autXML.New()->CNPJCPF = v;
  }
}

void LerCombustivel(const TLeitorIni& l, int i, TComb& comb) {
  const std::string secao = l.Escolher("Combustivel", "comb", {{i, 3}});
  // Without cProdANP, the fuel group keeps its values and none of its sections is read.
  if (!Presente(l.Ler(secao, "cProdANP", "FIM"))) return;
  l.LerTabela(secao, comb, Chaves(kComb));
  // origComb entries use entry width 2 and end at the first one without cUFOrig.
  for (int j = 1;; ++j) {
    const std::string sec = NomeSecao("origComb", {{i, 3}, {j, 2}});
    if (!Presente(l.Ler(sec, "cUFOrig", "FIM"))) break;
    l.LerTabela(sec, *comb.origComb.New(), Chaves(kOrigComb));
  }
  // CIDE, encerrante and ICMSComb are read unconditionally, so they take defaults when absent;
  // ICMSInter and ICMSCons are read only when their base is present.
  l.LerTabela(NomeSecao("CIDE", {{i, 3}}), comb, Chaves(kCIDE, "CIDE."));
  l.LerTabela(NomeSecao("encerrante", {{i, 3}}), comb, Chaves(kEncerrante, "encerrante."));
  l.LerTabela(NomeSecao("ICMSComb", {{i, 3}}), comb, Chaves(kICMSComb, "ICMS."));
  std::string sec = NomeSecao("ICMSInter", {{i, 3}});
  if (Presente(l.Ler(sec, "vBCICMSSTDest", "FIM"))) l.LerTabela(sec, comb, Chaves(kICMSInter, "ICMSInter."));
  sec = NomeSecao("ICMSCons", {{i, 3}});
  if (Presente(l.Ler(sec, "vBCICMSSTCons", "FIM"))) l.LerTabela(sec, comb, Chaves(kICMSCons, "ICMSCons."));
}

void LerImpostos(const TLeitorIni& l, int i, TImposto& imp) {
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  std::string secao = sec("ICMS");
  // ICMS is read when CST is present or, failing that, CSOSN.
  std::string t = l.Ler(secao, "CST", "FIM");
  if (!Presente(t)) t = l.Ler(secao, "CSOSN", "FIM");
  if (Presente(t)) l.LerTabela(secao, imp.ICMS, Chaves(kICMS));

  secao = sec("ICMSUFDest");
  if (Presente(l.Ler(secao, "vBCUFDest", "FIM"))) l.LerTabela(secao, imp.ICMSUFDest, Chaves(kICMSUFDest));

  LerComCST(l, sec("IPI"), imp.IPI, Chaves(kIPI), TextoParaCstIpi);

  secao = sec("II");
  // II is read when vBC is present, or ValorBase when vBC is absent.
  if (Presente(l.Ler(secao, "vBC", l.Ler(secao, "ValorBase", "FIM")))) l.LerTabela(secao, imp.II, Chaves(kII));

  LerComCST(l, sec("PIS"), imp.PIS, Chaves(kPIS), TextoParaCstPis);
  LerST(l, sec("PISST"), imp.PISST, Chaves(kPISST));
  LerComCST(l, sec("COFINS"), imp.COFINS, Chaves(kCOFINS), TextoParaCstCofins);
  LerST(l, sec("COFINSST"), imp.COFINSST, Chaves(kCOFINSST));

  secao = sec("ISSQN");
  // ISSQN needs ValorBase, or vBC when ValorBase is absent, to be present and greater than zero as
  // a decimal. A non-numeric base counts as 0 and skips the group.
  t = l.Ler(secao, "ValorBase", l.Ler(secao, "vBC", "FIM"));
  if (Presente(t) && DecimalDeTextoOuPadrao(t, 0) > 0) l.LerTabela(secao, imp.ISSQN, Chaves(kISSQN));
}

void LerItens(const TLeitorIni& l, TNFe& nfe) {
  for (int i = 1;; ++i) {
    std::string secao = l.Escolher("Produto", "det", {{i, 3}});
    // Items end at the first index with neither Codigo nor cProd. The test is against FIM alone,
    // so an empty Codigo still makes an item.
    if (l.Ler(secao, "Codigo", l.Ler(secao, "cProd", "FIM")) == "FIM") break;
    TDetCollectionItem& det = *nfe.Det.New();
    // nItem is set to the position before the table is read, and the table may then assign it from
    // the section.
    det.Prod.nItem = i;
    l.LerTabela(secao, det, Chaves(kProduto, "Prod."));
    TProd& prod = det.Prod;

    // Reads a list numbered by item and entry, both at width 3, ending at the first entry whose
    // chave is absent or empty.
    auto lista = [&](std::string_view base, std::string_view chave, auto& colecao, const TTabelaIni& tabela) {
      for (int j = 1;; ++j) {
        const std::string sec = NomeSecao(base, {{i, 3}, {j, 3}});
        if (l.Ler(sec, chave, "").empty()) break;
        l.LerTabela(sec, *colecao.New(), tabela);
      }
    };
    lista("NVE", "NVE", prod.NVE, Chaves(kNVE));
    lista("rastro", "nLote", prod.rastro, Chaves(kRastro));

    for (int j = 1;; ++j) {
      const std::string sec = NomeSecao("DI", {{i, 3}, {j, 3}});
      // Declarations end at the first j without NumeroDI or, absent that key, nDi. Each
      // declaration then reads its additions from LADI or adi sections.
      if (l.Ler(sec, "NumeroDI", l.Ler(sec, "nDi", "")).empty()) break;
      TDICollectionItem& di = *prod.DI.New();
      l.LerTabela(sec, di, Chaves(kDI));
      for (int k = 1;; ++k) {
        const std::string secAdi = l.Escolher("LADI", "adi", {{i, 3}, {j, 3}, {k, 3}});
        if (!Presente(l.Ler(secAdi, "nAdicao", l.Ler(secAdi, "NumeroAdicao", "FIM")))) break;
        // nSeqAdi defaults to the addition's 1-based position k when the section does not give it.
        l.LerTabela(secAdi, *di.adi.New(), Chaves(kAdi), {{"nSeqAdi", std::to_string(k)}});
      }
    }

    for (int j = 1;; ++j) {
      const std::string sec = NomeSecao("detExport", {{i, 3}, {j, 3}});
      // Export entries go on while any of nRE, chNFe or nDraw is present.
      if (!Presente(l.Ler(sec, "nRE", "FIM")) && !Presente(l.Ler(sec, "chNFe", "FIM")) &&
          !Presente(l.Ler(sec, "nDraw", "FIM")))
        break;
      l.LerTabela(sec, *prod.detExport.New(), Chaves(kDetExport));
    }

    secao = NomeSecao("impostoDevol", {{i, 3}});
    if (Presente(l.Ler(secao, "pDevol", "FIM"))) l.LerTabela(secao, det, Chaves(kImpostoDevol));

    // The vehicle is read only when Chassi is present. Medicines end at the first entry without
    // cProdANVISA, and weapons at the first without nSerie.
    secao = l.Escolher("Veiculo", "veicProd", {{i, 3}});
    if (Presente(l.Ler(secao, "Chassi", "FIM"))) l.LerTabela(secao, prod.veicProd, Chaves(kVeiculo));

    for (int j = 1;; ++j) {
      const std::string sec = l.Escolher("Medicamento", "med", {{i, 3}, {j, 3}});
      if (!Presente(l.Ler(sec, "cProdANVISA", "FIM"))) break;
      l.LerTabela(sec, *prod.med.New(), Chaves(kMed));
    }
    for (int j = 1;; ++j) {
      const std::string sec = NomeSecao("Arma", {{i, 3}, {j, 3}});
      if (!Presente(l.Ler(sec, "nSerie", "FIM"))) break;
      l.LerTabela(sec, *prod.arma.New(), Chaves(kArma));
    }

    LerCombustivel(l, i, prod.comb);
    LerImpostos(l, i, det.Imposto);
    // Item observations are read unconditionally, so they take defaults when absent.
    l.LerTabela(NomeSecao("obsContItem", {{i, 3}}), det.obsCont, Chaves(kObsItem));
    l.LerTabela(NomeSecao("obsFiscoItem", {{i, 3}}), det.obsFisco, Chaves(kObsItem));
  }
}

void LerFechamento(const TLeitorIni& l, TNFe& nfe) {
  // Totals, ISSQNtot and retTrib are read even when absent, which sets their defaults; transport
  // comes from Transportador or transp.
  l.LerTabela("Total", nfe.Total.ICMSTot, Chaves(kTotal));
  l.LerTabela("ISSQNtot", nfe.Total.ISSQNtot, Chaves(kISSQNtot));
  l.LerTabela("retTrib", nfe.Total.retTrib, Chaves(kRetTrib));

  l.LerTabela(l.Escolher("Transportador", "transp"), nfe.Transp, Chaves(kTransp));
  for (int j = 1;; ++j) {
    const std::string sec = NomeSecao("Reboque", {{j, 3}});
    // Trailers end at the first section without placa.
    if (!Presente(l.Ler(sec, "placa", "FIM"))) break;
    l.LerTabela(sec, *nfe.Transp.Reboque.New(), Chaves(kReboque));
  }

  for (int i = 1;; ++i) {
    const std::string sec = l.Escolher("Volume", "vol", {{i, 3}});
    // A volume ends the list only when all six keys, under tag or long name, are empty or absent.
    bool vazio = true;
    for (auto [chave, apelido] : {std::pair<std::string_view, std::string_view>{"qVol", "Quantidade"},
                                  {"esp", "Especie"}, {"Marca", "Marca"}, {"nVol", "Numeracao"},
                                  {"pesoL", "PesoLiquido"}, {"pesoB", "PesoBruto"}})
      vazio = vazio && l.Ler(sec, chave, l.Ler(sec, apelido, "")).empty();
    if (vazio) break;
    TVolCollectionItem& vol = *nfe.Transp.Vol.New();
    l.LerTabela(sec, vol, Chaves(kVol));
    for (int j = 1;; ++j) {
      // Seals come from lacres sections or, failing that, Lacre sections, ending at the first
      // without nLacre.
      const std::string secLacre = l.Escolher("lacres", "Lacre", {{i, 3}, {j, 3}});
      if (!Presente(l.Ler(secLacre, "nLacre", "FIM"))) break;
      l.LerTabela(secLacre, *vol.Lacres.New(), Chaves(kLacre));
    }
  }

  l.LerTabela(l.Escolher("Fatura", "fat"), nfe.Cobr.Fat, Chaves(kFat));
  for (int i = 1;; ++i) {
    const std::string sec = l.Escolher("Duplicata", "dup", {{i, 3}});
    // Duplicates end at the first section without nDup or Numero.
    if (!Presente(l.Ler(sec, "nDup", l.Ler(sec, "Numero", "FIM")))) break;
    l.LerTabela(sec, *nfe.Cobr.Dup.New(), Chaves(kDup));
  }

  for (int i = 1;; ++i) {
    const std::string sec = NomeSecao("pag", {{i, 3}});
    if (!Presente(l.Ler(sec, "tpag", "FIM"))) break;
    l.LerTabela(sec, *nfe.pag.New(), Chaves(kPag));
    // vTroco may sit in any pag section. Each positive value replaces the previous one, so the
    // last positive value wins; a missing or zero value leaves the note's value as it was.
    const Currency troco = LerMoedaIni(l.Ler(sec, "vTroco", ""), Currency{});
    if (troco > Currency{}) nfe.pag.vTroco = troco;
  }

  l.LerTabela("infIntermed", nfe.infIntermed, Chaves(kInfIntermed));
  l.LerTabela(l.Escolher("DadosAdicionais", "infAdic"), nfe.InfAdic, Chaves(kInfAdic));
  for (int i = 1;; ++i) {
    // Contributor observations come from obsCont sections, or else InfAdic sections, ending at the
    // first without xCampo or Campo.
    const std::string sec = l.Escolher("obsCont", "InfAdic", {{i, 3}});
    if (!Presente(l.Ler(sec, "xCampo", l.Ler(sec, "Campo", "FIM")))) break;
    l.LerTabela(sec, *nfe.InfAdic.obsCont.New(), Chaves(kObs));
  }
  for (int i = 1;; ++i) {
    const std::string sec = NomeSecao("obsFisco", {{i, 3}});
    if (!Presente(l.Ler(sec, "xCampo", l.Ler(sec, "Campo", "FIM")))) break;
    l.LerTabela(sec, *nfe.InfAdic.obsFisco.New(), Chaves(kObs));
  }
  for (int i = 1;; ++i) {
    const std::string sec = NomeSecao("procRef", {{i, 3}});
    if (!Presente(l.Ler(sec, "nProc", "FIM"))) break;
    l.LerTabela(sec, *nfe.InfAdic.procRef.New(), Chaves(kProcRef));
  }

  // exporta is read when UFembarq is present, or UFSaidaPais when UFembarq is absent. compra is
  // read when any of xNEmp, xPed or xCont is non-empty.
  if (Presente(l.Ler("exporta", "UFembarq", l.Ler("exporta", "UFSaidaPais", "FIM"))))
    l.LerTabela("exporta", nfe.exporta, Chaves(kExporta));
  if (!l.Ler("compra", "xNEmp", "").empty() || !l.Ler("compra", "xPed", "").empty() ||
      !l.Ler("compra", "xCont", "").empty())
    l.LerTabela("compra", nfe.compra, Chaves(kCompra));

  l.LerTabela("cana", nfe.cana, Chaves(kCana));
  for (int i = 1;; ++i) {
    const std::string sec = NomeSecao("forDia", {{i, 3}});
    if (!Presente(l.Ler(sec, "dia", "FIM"))) break;
    l.LerTabela(sec, *nfe.cana.fordia.New(), Chaves(kForDia));
  }
  for (int i = 1;; ++i) {
    const std::string sec = NomeSecao("deduc", {{i, 3}});
    if (!Presente(l.Ler(sec, "xDed", "FIM"))) break;
    l.LerTabela(sec, *nfe.cana.deduc.New(), Chaves(kDeduc));
  }

  // infRespTec is read only when its section exists, so an absent section leaves its fields
  // unchanged; Total or cana, by contrast, take defaults when absent.
  if (l.Existe("infRespTec")) l.LerTabela("infRespTec", nfe.infRespTec, Chaves(kInfRespTec));
}

}  // namespace

void LerNFeIni(TNFe& nfe, std::string_view iniOuArquivo, const TConfiguracaoNFeIni& config) {
  const TLeitorIni l(iniOuArquivo);
  // Read into a copy, so that a failure half-way leaves the document as it was.
  TNFe copia;
  CopiarCampos(copia, nfe);

  // versao, tpEmis and tpAmb default to the configuration when the sections leave them out; values
  // given in the sections still win.
  l.LerTabela("infNFe", copia, Chaves(kInfNFe), {{"versao", VersaoDFParaTexto(config.VersaoDF)}});
  l.LerTabela(l.Escolher("Identificacao", "ide"), copia.Ide, Chaves(kIde),
              {{"tpEmis", std::to_string(config.FormaEmissaoCodigo)},
               {"tpAmb", TipoAmbienteParaTexto(config.Ambiente)}});
  // Identification is read before the parts because LerPartes reads cMunFG only when Ide left it
  // at 0.
  LerReferencias(l, copia);
  LerPartes(l, copia);
  LerItens(l, copia);
  LerFechamento(l, copia);

  // Only after every group has been read are the fields copied back to nfe.
  CopiarCampos(nfe, copia);
}

}  // namespace vizu
