#!/usr/bin/env python3
# Generates the report layouts the program ships (".fr3" XML, the subset the
# layout interpreter reads): portrait, landscape and simplified DANFE, the
# event report and the voiding report. Positions are computed here instead of
# being typed by hand, and every file is checked before it is written: each
# object lies inside its band and no two texts of a band overlap.
# Usage: python3 resources/layouts/gerar_layouts.py [output folder]
# (default: the folder of this script).
import os
import sys

MM = 96 / 25.4  # pixels per millimetre at 96 dpi

PRETO = 0
PRATA = 12632256          # watermark colour, drawn under the data
CINZA_CLARO = 14540253     # caption strips (RGB 221, 221, 221 as BGR)
FONTE = 'Arial'

# Font heights in pixels (negative, as the format stores them).
F_LEGENDA = -7    # caption of a box (about 5 pt)
F_VALOR = -10     # value of a box (about 7.5 pt)
F_TITULO = -8     # section title (6 pt, bold)
F_ITEM = -9       # item lines (7 pt)

# Height of a row of captioned boxes; the landscape sheet is short, so its
# rows (and its receipt stub and header) are lower.
L = 26
COMPACTO = False


def esc(v):
    s = str(v)
    s = s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')
    return s.replace('\r', '&#13;').replace('\n', '&#10;')


def campo(conjunto, nome):
    """A field reference inside an expression."""
    return '<%s."%s">' % (conjunto, nome)


def f(conjunto, nome):
    """A field printed inside a text."""
    return '[%s."%s"]' % (conjunto, nome)


class Objeto:
    def __init__(self, tipo, nome, x, y, w, h, **attrs):
        self.tipo, self.nome = tipo, nome
        self.x, self.y, self.w, self.h = int(round(x)), int(round(y)), int(round(w)), int(round(h))
        self.attrs = attrs

    def xml(self):
        a = [('Name', self.nome), ('Left', self.x), ('Top', self.y), ('Width', self.w), ('Height', self.h)]
        a += list(self.attrs.items())
        return '      <%s %s/>' % (self.tipo, ' '.join('%s="%s"' % (k, esc(v)) for k, v in a))


class Banda:
    def __init__(self, rel, tipo, nome, altura, topo=None, **attrs):
        self.rel, self.tipo, self.nome, self.altura, self.attrs = rel, tipo, nome, altura, attrs
        self.topo = topo
        self.objetos = []
        self.largura = rel.largura

    def _nome(self, prefixo, nome):
        return nome or self.rel.novo_nome(prefixo)

    # -- primitives -------------------------------------------------------
    def memo(self, x, y, w, h, texto, fs=F_VALOR, negrito=False, ha='haLeft', va='vaTop', moldura=0,
             quebra=True, estica=False, cor=None, fundo=None, nome=None, formato=None, rotacao=0):
        a = {'Text': texto, 'Font.Name': FONTE, 'Font.Height': fs,
             'Font.Style': 1 if negrito else 0, 'HAlign': ha, 'VAlign': va}
        if cor is not None:
            a['Font.Color'] = cor
        if moldura:
            a['Frame.Typ'] = moldura
        if fundo is not None:
            a['Fill.BackColor'] = fundo
        if not quebra:
            a['WordWrap'] = 'False'
        if estica:
            a['StretchMode'] = 'smActualHeight'
        if formato:
            a['DisplayFormat.Kind'] = 'fkNumeric'
            a['DisplayFormat.FormatStr'] = formato
            a['DisplayFormat.DecimalSeparator'] = ','
        if rotacao:
            a['Rotation'] = rotacao
        o = Objeto('TfrxMemoView', self._nome('Texto', nome), x, y, w, h, **a)
        self.objetos.append(o)
        return o

    def dinheiro(self, x, y, w, h, texto, fs=F_VALOR, **kw):
        """Money: right-aligned, never wrapped (the interpreter shrinks it)."""
        kw.setdefault('formato', '%2.2n')
        return self.memo(x, y, w, h, texto, fs=fs, ha='haRight', quebra=False, **kw)

    def linha(self, x, y, w, h, nome=None):
        o = Objeto('TfrxLineView', self._nome('Linha', nome), x, y, w, h, **{'Frame.Width': 1})
        self.objetos.append(o)
        return o

    def retangulo(self, x, y, w, h, fundo=None, nome=None):
        a = {'Shape': 'skRectangle', 'Frame.Width': 1}
        if fundo is not None:
            a['Fill.BackColor'] = fundo
        o = Objeto('TfrxShapeView', self._nome('Caixa', nome), x, y, w, h, **a)
        self.objetos.append(o)
        return o

    def barras(self, x, y, w, h, expressao, nome=None):
        o = Objeto('TfrxBarCodeView', self._nome('Barras', nome), x, y, w, h,
                   BarType='bcCode128C', Expression=expressao, ShowText='False', Rotation=0)
        self.objetos.append(o)
        return o

    def figura(self, x, y, w, h, nome=None, conjunto=None, campo_=None):
        a = {'KeepAspectRatio': 'True', 'Stretched': 'True', 'Center': 'True'}
        if conjunto:
            a['DataSetName'] = conjunto
            a['DataField'] = campo_
        o = Objeto('TfrxPictureView', self._nome('Figura', nome), x, y, w, h, **a)
        self.objetos.append(o)
        return o

    # -- composites -------------------------------------------------------
    def titulo(self, x, y, w, texto, h=11):
        return self.memo(x, y, w, h, texto, fs=F_TITULO, negrito=True, va='vaBottom')

    def caixa(self, x, y, w, h, legenda, valor, ha='haLeft', dinheiro=False, formato=None, fs=F_VALOR,
              negrito=False, fundo=None, estica=False, nome=None):
        """A captioned box: caption on top (left, right and top sides of the
        frame), value below (left, right and bottom sides), so that the two
        texts never overlap and together draw the whole box."""
        hl = 9
        self.memo(x, y, w, hl, legenda, fs=F_LEGENDA, moldura=1 | 2 | 4, fundo=fundo, quebra=False)
        if dinheiro:
            return self.dinheiro(x, y + hl, w, h - hl, valor, fs=fs, moldura=1 | 2 | 8, fundo=fundo,
                                 va='vaBottom', formato=formato or '%2.2n', negrito=negrito, nome=nome)
        return self.memo(x, y + hl, w, h - hl, valor, fs=fs, ha=ha, va='vaBottom', moldura=1 | 2 | 8,
                         fundo=fundo, negrito=negrito, estica=estica, formato=formato, nome=nome)

    def fileira(self, y, h, celulas, x0=0, escala=1.0, largura=None):
        """A row of boxes; each cell is (left, right, caption, value, options)
        in the 740-pixel design space, scaled to the band."""
        for c in celulas:
            esq, dir_, leg, val = c[:4]
            op = c[4] if len(c) > 4 else {}
            xa = x0 + round(esq * escala)
            xb = x0 + (largura if (largura and dir_ == 740) else round(dir_ * escala))
            self.caixa(xa, y, xb - xa, h, leg, val, **op)

    def xml(self):
        topo = self.rel.topo_banda() if self.topo is None else self.topo
        a = [('Name', self.nome), ('Left', 0), ('Top', topo), ('Width', self.largura),
             ('Height', self.altura)] + list(self.attrs.items())
        cab = '    <%s %s' % (self.tipo, ' '.join('%s="%s"' % (k, esc(v)) for k, v in a))
        if not self.objetos:
            return cab + '/>'
        return '\n'.join([cab + '>'] + [o.xml() for o in self.objetos] + ['    </%s>' % self.tipo])


class Pagina:
    def __init__(self, rel, nome, largura_mm, altura_mm, margens_mm, orientacao='poPortrait'):
        self.rel, self.nome = rel, nome
        self.largura_mm, self.altura_mm, self.margens, self.orientacao = largura_mm, altura_mm, margens_mm, orientacao
        self.bandas = []

    def banda(self, tipo, nome, altura, topo=None, **attrs):
        b = Banda(self.rel, tipo, nome, altura, topo, **attrs)
        self.bandas.append(b)
        return b

    def xml(self):
        e, d, t, b = self.margens
        a = [('Name', self.nome), ('PaperWidth', self.largura_mm), ('PaperHeight', self.altura_mm),
             ('LeftMargin', e), ('RightMargin', d), ('TopMargin', t),
             ('BottomMargin', b), ('Orientation', self.orientacao)]
        cab = '  <TfrxReportPage %s>' % ' '.join('%s="%s"' % (k, esc(v)) for k, v in a)
        return '\n'.join([cab] + [b.xml() for b in self.bandas] + ['  </TfrxReportPage>'])


class Relatorio:
    def __init__(self, nome, largura):
        self.nome, self.largura = nome, largura
        self.paginas = []
        self._n = {}
        self._topo = 0

    def novo_nome(self, prefixo):
        self._n[prefixo] = self._n.get(prefixo, 0) + 1
        return '%s%d' % (prefixo, self._n[prefixo])

    def topo_banda(self):
        # Top only orders bands in a designer; keep them apart and growing.
        self._topo += 20
        return self._topo

    def pagina(self, *args, **kw):
        p = Pagina(self, 'Page%d' % (len(self.paginas) + 1), *args, **kw)
        self.paginas.append(p)
        return p

    def xml(self):
        self._topo = 0
        partes = ['<?xml version="1.0" encoding="utf-8"?>',
                  '<TfrxReport Version="6.0" ReportOptions.Name="%s">' % esc(self.nome),
                  '  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>']
        partes += [p.xml() for p in self.paginas]
        partes.append('</TfrxReport>')
        return '\n'.join(partes) + '\n'

    # -- checks -----------------------------------------------------------
    def verificar(self):
        erros = []
        nomes = set()
        for p in self.paginas:
            util = (p.largura_mm - p.margens[0] - p.margens[1]) * MM
            for b in p.bandas:
                for nome in [b.nome] + [o.nome for o in b.objetos]:
                    if nome in nomes:
                        erros.append('%s: nome repetido %s' % (self.nome, nome))
                    nomes.add(nome)
                if b.largura > util + 0.5:
                    erros.append('%s: banda %s (%d) mais larga que a área útil (%.1f)' % (self.nome, b.nome, b.largura, util))
                for o in b.objetos:
                    if o.x < 0 or o.y < 0 or o.x + o.w > b.largura or o.y + o.h > b.altura:
                        erros.append('%s: %s fora da banda %s (%d,%d %dx%d em %dx%d)' % (
                            self.nome, o.nome, b.nome, o.x, o.y, o.w, o.h, b.largura, b.altura))
                memos = [o for o in b.objetos if o.tipo == 'TfrxMemoView']
                # A line of text is about 1.15 times its type's pixel height:
                # a memo of fixed height lower than that lets its text run
                # over what lies above and below it.
                for m in memos:
                    fs = -int(m.attrs['Font.Height'])
                    if m.attrs.get('StretchMode') != 'smActualHeight' and m.h < fs * 1.15:
                        erros.append('%s: %s (%s) mais baixo (%d) que uma linha do seu texto (%.1f) na banda %s' % (
                            self.nome, m.nome, m.attrs['Text'][:30], m.h, fs * 1.15, b.nome))
                for i, m in enumerate(memos):
                    for n in memos[i + 1:]:
                        if m.x < n.x + n.w and n.x < m.x + m.w and m.y < n.y + n.h and n.y < m.y + m.h:
                            erros.append('%s: %s e %s se sobrepõem na banda %s' % (self.nome, m.nome, n.nome, b.nome))
                # A mark under the data (overlay) must stay light, so that
                # the data printed over it read.
                if b.tipo == 'TfrxOverlay':
                    for m in memos:
                        cor = int(m.attrs.get('Font.Color', PRETO))
                        if min(cor & 255, (cor >> 8) & 255, (cor >> 16) & 255) < 160:
                            erros.append('%s: marca %s escura demais na banda %s' % (self.nome, m.nome, b.nome))
                if b.tipo == 'TfrxChild':
                    pais = [x for pp in self.paginas for x in pp.bandas if x.attrs.get('Child') == b.nome]
                    if not pais:
                        erros.append('%s: banda filha %s sem pai' % (self.nome, b.nome))
        return erros


# ---------------------------------------------------------------------------
# DANFE, portrait and landscape: same blocks, scaled to the band width.
# ---------------------------------------------------------------------------

def fmt_end(conj):
    """Street, number and complement without stray separators."""
    lg, nro, cpl = campo(conj, 'XLgr'), campo(conj, 'Nro'), campo(conj, 'XCpl')
    return ("[Trim(%s)][IIF(Trim(%s) <> '', ', ' + Trim(%s), '')][IIF(Trim(%s) <> '', ' ' + Trim(%s), '')]"
            % (lg, nro, nro, cpl, cpl))


def canhoto(b, W):
    """Receipt stub: sentence, summary, date and signature cells, number box."""
    k = W / 740.0
    hc = 46 if COMPACTO else 57  # height of the stub box
    xn = W - round(138 * k)  # left edge of the number cell
    b.retangulo(0, 0, W, hc)
    b.memo(2, 1, xn - 4, 10, 'RECEBEMOS DE [Emitente."XNome"] OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA '
           'FISCAL INDICADO AO LADO', fs=F_LEGENDA, quebra=True)
    b.memo(2, 11, xn - 4, 10, f('Parametros', 'ResumoCanhoto'), fs=F_LEGENDA, ha='haCenter')
    b.linha(0, 22, xn, 0)
    xd = round(102 * k)
    b.linha(xd, 22, 0, hc - 22)
    b.memo(2, 24, xd - 4, 9, 'DATA DE RECEBIMENTO', fs=F_LEGENDA)
    b.memo(xd + 2, 24, xn - xd - 4, 9, 'IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR', fs=F_LEGENDA)
    b.linha(xn, 0, 0, hc)
    t = (hc - 6) // 3
    # The low stub of the landscape sheet takes a smaller type, so that each
    # line fits its third of the box.
    fn, fv = (-11, -11) if COMPACTO else (-14, -12)
    b.memo(xn + 2, 2, W - xn - 4, t, 'NF-e', fs=fn, negrito=True, ha='haCenter', va='vaCenter')
    b.memo(xn + 2, 2 + t, W - xn - 4, t, 'Nº ' + f('Identificacao', 'NNF'), fs=fv, negrito=True,
           ha='haCenter', va='vaCenter', quebra=False)
    b.memo(xn + 2, 2 + 2 * t, W - xn - 4, t, 'SÉRIE ' + f('Identificacao', 'Serie'), fs=fv, ha='haCenter',
           va='vaCenter', quebra=False)
    # cut line
    b.linha(0, hc + 5, W, 0)
    return hc + 10


def cabecalho(b, W, retrato=True):
    """Issuer, DANFE box, key box, operation and registration rows."""
    k = W / 740.0
    xa, xb = round(273 * k), round(429 * k)
    H = 100 if COMPACTO else 120
    b.retangulo(0, 0, xa, H)
    b.memo(4, 2, xa - 8, 9, 'IDENTIFICAÇAO DO EMITENTE', fs=F_LEGENDA)
    b.memo(4, 12, xa - 8, 28, f('Emitente', 'XNome'), fs=-12, negrito=True, ha='haCenter', va='vaCenter')
    hl = H - 46
    b.figura(4, 42, hl, hl, conjunto='Parametros', campo_='LogoCarregado')
    b.memo(hl + 8, 42, xa - hl - 12, H - 44, f('Emitente', 'DADOS_ENDERECO'), fs=-9, ha='haCenter',
           va='vaCenter')
    # DANFE box
    wd = xb - xa
    b.retangulo(xa, 0, wd, H)
    b.memo(xa + 2, 1, wd - 4, 22, 'DANFE', fs=-19, negrito=True, ha='haCenter')
    b.memo(xa + 2, 23, wd - 4, 11, 'DOCUMENTO AUXILIAR DA', fs=-9, ha='haCenter')
    b.memo(xa + 2, 34, wd - 4, 11, 'NOTA FISCAL ELETRÔNICA', fs=-9, negrito=True, ha='haCenter')
    xe = xa + round(wd * 0.12)
    ye = 45 if COMPACTO else 49
    b.memo(xe, ye + 1, 70, 11, '0 - ENTRADA', fs=-9)
    b.memo(xe, ye + 13, 70, 11, '1 - SAÍDA', fs=-9)
    b.memo(xe + 78, ye, 25, 25, f('Identificacao', 'TpNF'), fs=-16, negrito=True, ha='haCenter', va='vaCenter',
           moldura=15)
    if COMPACTO:
        b.memo(xa + 2, 71, wd - 4, 15, 'Nº ' + f('Identificacao', 'NNF'), fs=-12, negrito=True, ha='haCenter',
               quebra=False)
        b.memo(xa + 2, 86, wd - 4, 12, 'SÉRIE ' + f('Identificacao', 'Serie') + '   FL. [Page#]/[TotalPages#]',
               fs=-10, ha='haCenter', quebra=False)
    else:
        b.memo(xa + 2, 75, wd - 4, 16, 'Nº ' + f('Identificacao', 'NNF'), fs=-13, negrito=True, ha='haCenter',
               quebra=False)
        b.memo(xa + 2, 91, wd - 4, 14, 'SÉRIE ' + f('Identificacao', 'Serie'), fs=-11, ha='haCenter',
               quebra=False)
        b.memo(xa + 2, 105, wd - 4, 13, 'fl. [Page#]/[TotalPages#]', fs=-10, ha='haCenter', quebra=False)
    # key box
    wc = W - xb
    hb = 32 if COMPACTO else 40  # bar code height
    b.retangulo(xb, 0, wc, H)
    b.barras(xb + 7, 4, wc - 14, hb, '<Identificacao."Id">')
    yl = hb + 7
    b.linha(xb, yl, wc, 0)
    b.memo(xb + 3, yl + 2, wc - 6, 9, 'CHAVE DE ACESSO', fs=F_LEGENDA)
    b.memo(xb + 3, yl + 11, wc - 6, 17, f('Identificacao', 'Chave'), fs=-11, negrito=True, ha='haCenter',
           va='vaCenter', quebra=False)
    b.linha(xb, yl + 30, wc, 0)
    # Where the authenticity lines go, contingency (FS, FS-DA) prints the
    # bar code of its data instead: one of the two is always empty.
    yc = yl + 32
    b.memo(xb + 3, yc, wc - 6, H - yc - 2, f('Parametros', 'ConsultaAutenticidade'), fs=-9, ha='haCenter',
           va='vaCenter')
    # 36 digits: at least one pixel per bar module, so that it reads back.
    b.barras(xb + round(wc / 2) - 130, yc + 2, 260, H - yc - 6, '<Parametros."Contingencia_ID">')
    # operation and registration rows
    y = H
    b.fileira(y, L, [
        (0, 429, 'NATUREZA DE OPERAÇÃO', f('Identificacao', 'NatOp')),
        (429, 740, f('Parametros', 'Contingencia_Descricao'), f('Parametros', 'Contingencia_Valor'),
         {'ha': 'haCenter', 'negrito': True}),
    ], escala=k, largura=W)
    y += L
    b.fileira(y, L, [
        (0, 247, 'INSCRIÇÃO ESTADUAL', f('Emitente', 'IE')),
        (247, 493, 'INSCRIÇÃO ESTADUAL DO SUBST. TRIB.', f('Emitente', 'IEST')),
        (493, 740, 'CNPJ / CPF' if retrato else 'CNPJ', f('Emitente', 'CNPJ'), {'ha': 'haCenter'}),
    ], escala=k, largura=W)
    return y + L + 2


def destinatario(b, W):
    k = W / 740.0
    b.titulo(0, 0, W, 'DESTINATÁRIO / REMETENTE')
    d = 'Destinatario'
    b.fileira(11, L, [
        (0, 522, 'NOME / RAZÃO SOCIAL', f(d, 'XNome')),
        (522, 647, 'CNPJ / CPF', f(d, 'CNPJCPF'), {'ha': 'haCenter'}),
        (647, 740, 'DATA DA EMISSÃO', f('Identificacao', 'DEmi'), {'ha': 'haCenter'}),
    ], escala=k, largura=W)
    b.fileira(11 + L, L, [
        (0, 410, 'ENDEREÇO', fmt_end(d)),
        (410, 574, 'BAIRRO / DISTRITO', f(d, 'XBairro')),
        (574, 647, 'CEP', f(d, 'CEP'), {'ha': 'haCenter'}),
        (647, 740, 'DATA SAÍDA / ENTRADA', f('Identificacao', 'DSaiEnt'), {'ha': 'haCenter'}),
    ], escala=k, largura=W)
    b.fileira(11 + 2 * L, L, [
        (0, 316, 'MUNICÍPIO', f(d, 'XMun')),
        (316, 473, 'FONE / FAX', f(d, 'Fone')),
        (473, 522, 'UF', f(d, 'UF'), {'ha': 'haCenter'}),
        (522, 647, 'INSCRIÇÃO ESTADUAL', f(d, 'IE')),
        (647, 740, 'HORA DA SAÍDA', f('Identificacao', 'HoraSaida'), {'ha': 'haCenter'}),
    ], escala=k, largura=W)
    return 13 + 3 * L


def local(b, W, conj, titulo):
    k = W / 740.0
    b.titulo(0, 0, W, titulo)
    b.fileira(11, L, [
        (0, 522, 'NOME / RAZÃO SOCIAL', f(conj, 'XNome')),
        (522, 647, 'CNPJ / CPF', f(conj, 'CNPJ'), {'ha': 'haCenter'}),
        (647, 740, 'INSCRIÇÃO ESTADUAL', f(conj, 'IE')),
    ], escala=k, largura=W)
    b.fileira(11 + L, L, [
        (0, 480, 'ENDEREÇO', fmt_end(conj)),
        (480, 647, 'BAIRRO / DISTRITO', f(conj, 'XBairro')),
        (647, 740, 'CEP', f(conj, 'CEP'), {'ha': 'haCenter'}),
    ], escala=k, largura=W)
    b.fileira(11 + 2 * L, L, [
        (0, 610, 'MUNICÍPIO', f(conj, 'XMun')),
        (610, 647, 'UF', f(conj, 'UF'), {'ha': 'haCenter'}),
        (647, 740, 'TELEFONE / FAX', f(conj, 'Fone')),
    ], escala=k, largura=W)
    return 13 + 3 * L


def grade_cabecalho(b, y, h, colunas, fundo=CINZA_CLARO, fs=F_LEGENDA):
    """Captions of a grid: (x, w, caption, alignment) framed on top and sides."""
    for x, w, leg, ha in colunas:
        b.memo(x, y, w, h, leg, fs=fs, ha=ha, va='vaCenter', moldura=1 | 2 | 4 | 8, fundo=fundo)


def grade_linha(b, h, colunas, fs=F_ITEM):
    """One row of a grid: values between vertical lines that span the band
    (they stretch with it) and a rule at the band's bottom."""
    xs = sorted({c[0] for c in colunas} | {colunas[-1][0] + colunas[-1][1]})
    for x in xs:
        b.linha(x, 0, 0, h)
    b.linha(xs[0], h, xs[-1] - xs[0], 0)
    for c in colunas:
        x, w, val = c[:3]
        op = dict(c[3]) if len(c) > 3 else {}
        if op.pop('dinheiro', False):
            b.dinheiro(x + 2, 1, w - 4, h - 2, val, fs=fs, **op)
        else:
            op.setdefault('fs', fs)
            b.memo(x + 2, 1, w - 4, h - 2, val, **op)


def rodape(p, W, esquerda, direita, linha=True):
    """Page footer: print time on the left, sheet number in the middle,
    the issuing system on the right."""
    b = p.banda('TfrxPageFooter', 'Rodape', 15)
    if linha:
        b.linha(0, 0, W, 0)
    m = 90
    x = (W - m) // 2
    b.memo(0, 3, x - 2, 11, esquerda, fs=-9)
    b.memo(x, 3, m, 11, 'FOLHA [Page#]/[TotalPages#]', fs=-9, ha='haCenter', quebra=False)
    b.memo(x + m + 2, 3, W - x - m - 2, 11, direita, fs=-9, ha='haRight')


def danfe(nome, W, papel, margens, orientacao, retrato):
    global L, COMPACTO
    COMPACTO = not retrato
    L = 22 if COMPACTO else 26
    r = Relatorio(nome, W)
    p = r.pagina(papel[0], papel[1], margens, orientacao)
    k = W / 740.0
    util_h = (papel[1] - margens[2] - margens[3]) * MM

    # Homologation / cancelled / not authorised mark, under everything.
    # Its Top is where it lies on every page: the middle of the printable area.
    ov = p.banda('TfrxOverlay', 'MarcaDagua', 300, topo=round((util_h - 300) / 2))
    ov.memo(0, 0, W, 300, f('Parametros', 'Mensagem0'), fs=-34, negrito=True, ha='haCenter', va='vaCenter',
            cor=PRATA, nome='MemoMarcaDagua')

    # Pages after the first: the header again (the first page has it below
    # the receipt stub, in the title).
    ph = p.banda('TfrxPageHeader', 'CabecalhoPagina', 0, PrintOnFirstPage='False')
    ph.altura = cabecalho(ph, W, retrato)

    rt = p.banda('TfrxReportTitle', 'TituloCanhoto', 0, Child='ChildCabecalho')
    rt.altura = canhoto(rt, W)
    ch = p.banda('TfrxChild', 'ChildCabecalho', 0, Child='ChildDestinatario')
    ch.altura = cabecalho(ch, W, retrato)
    cd = p.banda('TfrxChild', 'ChildDestinatario', 0)
    cd.altura = destinatario(cd, W)

    for conj, tit, nm in (('LocalRetirada', 'INFORMAÇÕES DO LOCAL DE RETIRADA', 'BandaRetirada'),
                          ('LocalEntrega', 'INFORMAÇÕES DO LOCAL DE ENTREGA', 'BandaEntrega')):
        b = p.banda('TfrxMasterData', nm, 0, DataSetName=conj)
        b.altura = local(b, W, conj, tit)

    # Invoice (0 or 1 row).
    b = p.banda('TfrxMasterData', 'BandaFatura', 13 + L, DataSetName='Fatura')
    b.titulo(0, 0, W, 'FATURA')
    b.fileira(11, L, [
        (0, 185, 'PAGAMENTO', f('Fatura', 'Pagamento')),
        (185, 370, 'NÚMERO', f('Fatura', 'nFat')),
        (370, 490, 'VALOR ORIGINAL', '[Fatura."vOrig"]', {'dinheiro': True}),
        (490, 615, 'VALOR DESCONTO', '[Fatura."vDesc"]', {'dinheiro': True}),
        (615, 740, 'VALOR LÍQUIDO', '[Fatura."vLiq"]', {'dinheiro': True}),
    ], escala=k, largura=W)

    # Instalments: one row each, as many as the note has.
    e = [0, round(300 * k), round(520 * k), W]
    cols = [(e[i], e[i + 1] - e[i]) for i in range(3)]
    h = p.banda('TfrxHeader', 'CabecalhoDuplicatas', 24, ReprintOnNewPage='True')
    h.titulo(0, 0, W, 'DUPLICATAS')
    grade_cabecalho(h, 12, 12, [(cols[0][0], cols[0][1], 'Nº DUPLICATA', 'haLeft'),
                                (cols[1][0], cols[1][1], 'VENCIMENTO', 'haCenter'),
                                (cols[2][0], cols[2][1], 'VALOR', 'haRight')])
    b = p.banda('TfrxMasterData', 'BandaDuplicatas', 13, DataSetName='Duplicatas', Stretched='True')
    grade_linha(b, 13, [(cols[0][0], cols[0][1], f('Duplicatas', 'NDup')),
                        (cols[1][0], cols[1][1], f('Duplicatas', 'DVenc'), {'ha': 'haCenter'}),
                        (cols[2][0], cols[2][1], '[Duplicatas."VDup"]', {'dinheiro': True})])

    # Payments: one row each (the change, when any, is the last row).
    pc = [(0, 300), (300, 120), (420, 130), (550, 100), (650, 90)]
    pc = [(round(x * k), round((x + w) * k) - round(x * k)) for x, w in pc]
    pc[-1] = (pc[-1][0], W - pc[-1][0])
    h = p.banda('TfrxHeader', 'CabecalhoPagamento', 24, ReprintOnNewPage='True')
    h.titulo(0, 0, W, 'PAGAMENTO')
    grade_cabecalho(h, 12, 12, [(pc[0][0], pc[0][1], 'FORMA DE PAGAMENTO', 'haLeft'),
                                (pc[1][0], pc[1][1], 'VALOR', 'haRight'),
                                (pc[2][0], pc[2][1], 'CNPJ DA CREDENCIADORA', 'haCenter'),
                                (pc[3][0], pc[3][1], 'BANDEIRA', 'haLeft'),
                                (pc[4][0], pc[4][1], 'AUTORIZAÇÃO', 'haLeft')])
    b = p.banda('TfrxMasterData', 'BandaPagamento', 13, DataSetName='Pagamento', Stretched='True')
    cnpj = campo('Pagamento', 'CNPJ')
    grade_linha(b, 13, [(pc[0][0], pc[0][1], f('Pagamento', 'tPag')),
                        (pc[1][0], pc[1][1], '[Pagamento."vPag"]', {'dinheiro': True}),
                        (pc[2][0], pc[2][1], "[IIF(%s = '00.000.000/0000-00', '', %s)]" % (cnpj, cnpj),
                         {'ha': 'haCenter'}),
                        (pc[3][0], pc[3][1], f('Pagamento', 'tBand')),
                        (pc[4][0], pc[4][1], f('Pagamento', 'cAut'))])

    # Tax totals.
    b = p.banda('TfrxMasterData', 'BandaImposto', 13 + 2 * L, DataSetName='CalculoImposto')
    b.titulo(0, 0, W, 'CÁLCULO DO IMPOSTO')
    c = 'CalculoImposto'
    d6 = [0, 123, 246, 370, 493, 616, 740]
    m = {'dinheiro': True}
    leg1 = ['BASE DE CÁLCULO DO ICMS', 'VALOR DO ICMS', 'BASE CÁLC. ICMS SUBST.', 'VALOR DO ICMS SUBST.',
            'VALOR APROX. DOS TRIBUTOS', 'VALOR TOTAL DOS PRODUTOS']
    leg2 = ['VALOR DO FRETE', 'VALOR DO SEGURO', 'DESCONTO', 'OUTRAS DESP. ACESS.', 'VALOR DO IPI',
            'VALOR TOTAL DA NOTA']
    if not retrato:
        leg1 = ['BASE DE CÁLCULO DO ICMS', 'VALOR DO ICMS', 'BASE CÁLC. ICMS SUBSTITUIÇÃO',
                'VALOR DO ICMS SUBSTITUIÇÃO', 'VALOR APROXIMADO DOS TRIBUTOS', 'VALOR TOTAL DOS PRODUTOS']
        leg2 = ['VALOR DO FRETE', 'VALOR DO SEGURO', 'DESCONTO', 'OUTRAS DESPESAS ACESSÓRIAS', 'VALOR DO IPI',
                'VALOR TOTAL DA NOTA']
    v1 = ['VBC', 'VICMS', 'VBCST', 'VST', 'VTotTrib', 'VProd']
    v2 = ['VFrete', 'VSeg', 'VDesc', 'VOutro', 'VIPI', 'VNF']
    b.fileira(11, L, [(d6[i], d6[i + 1], leg1[i], '[%s."%s"]' % (c, v1[i]), m) for i in range(6)],
              escala=k, largura=W)
    b.fileira(11 + L, L, [(d6[i], d6[i + 1], leg2[i], '[%s."%s"]' % (c, v2[i]),
                        dict(m, negrito=True, fundo=CINZA_CLARO) if i == 5 else m) for i in range(6)],
              escala=k, largura=W)

    # Carrier (one row) and its volumes (one row each).
    b = p.banda('TfrxMasterData', 'BandaTransportador', 13 + 2 * L, DataSetName='Transportador')
    b.titulo(0, 0, W, 'TRANSPORTADOR / VOLUMES TRANSPORTADOS')
    t = 'Transportador'
    b.fileira(11, L, [
        (0, 316, 'RAZÃO SOCIAL', f(t, 'XNome')),
        (316, 424, 'FRETE POR CONTA', f(t, 'ModFrete')),
        (424, 501, 'CÓDIGO ANTT', f('Veiculo', 'RNTC')),
        (501, 581, 'PLACA DO VEÍCULO', f('Veiculo', 'PLACA')),
        (581, 614, 'UF', f('Veiculo', 'UF'), {'ha': 'haCenter'}),
        (614, 740, 'CNPJ / CPF', f(t, 'CNPJCPF'), {'ha': 'haCenter'}),
    ], escala=k, largura=W)
    b.fileira(11 + L, L, [
        (0, 380, 'ENDEREÇO', f(t, 'XEnder')),
        (380, 581, 'MUNICÍPIO', f(t, 'XMun')),
        (581, 614, 'UF', f(t, 'UF'), {'ha': 'haCenter'}),
        (614, 740, 'INSCRIÇÃO ESTADUAL', f(t, 'IE')),
    ], escala=k, largura=W)
    vx = [0, 91, 226, 356, 487, 614, 740]
    vc = [(round(vx[i] * k), (W if i == 5 else round(vx[i + 1] * k)) - round(vx[i] * k)) for i in range(6)]
    h = p.banda('TfrxHeader', 'CabecalhoVolumes', 10, ReprintOnNewPage='True')
    grade_cabecalho(h, 0, 10, [(vc[0][0], vc[0][1], 'QUANTIDADE', 'haRight'),
                               (vc[1][0], vc[1][1], 'ESPÉCIE', 'haLeft'),
                               (vc[2][0], vc[2][1], 'MARCA', 'haLeft'),
                               (vc[3][0], vc[3][1], 'NUMERAÇÃO', 'haLeft'),
                               (vc[4][0], vc[4][1], 'PESO BRUTO', 'haRight'),
                               (vc[5][0], vc[5][1], 'PESO LÍQUIDO', 'haRight')], fundo=None)
    b = p.banda('TfrxMasterData', 'BandaVolumes', 15, DataSetName='Volumes', Stretched='True')
    vol = lambda n, mask: "[IIF(%s > 0, FormatFloat('%s', %s), '')]" % (campo('Volumes', n), mask,
                                                                        campo('Volumes', n))
    grade_linha(b, 15, [(vc[0][0], vc[0][1], vol('QVol', '#,##0'), {'dinheiro': True, 'formato': None}),
                        (vc[1][0], vc[1][1], f('Volumes', 'Esp')),
                        (vc[2][0], vc[2][1], f('Volumes', 'Marca')),
                        (vc[3][0], vc[3][1], f('Volumes', 'NVol')),
                        (vc[4][0], vc[4][1], vol('PesoB', '#,##0.000'), {'dinheiro': True, 'formato': None}),
                        (vc[5][0], vc[5][1], vol('PesoL', '#,##0.000'), {'dinheiro': True, 'formato': None})],
                fs=F_VALOR)

    # Items: the caption row is reprinted on every page.
    dp = 'DadosProdutos'
    cst = "[%s][%s]" % (campo(dp, 'ORIGEM'), campo(dp, 'CST'))
    if retrato:
        colunas = [  # caption, width, value, options
            ('CÓDIGO DO PROD. / SERV.', 56, f(dp, 'CProd'), {'estica': True}),
            ('DESCRIÇÃO DO PRODUTO / SERVIÇO', 0, f(dp, 'DescricaoProduto'), {'estica': True}),
            ('NCM / SH', 44, f(dp, 'NCM'), {'ha': 'haCenter'}),
            ('CST', 26, cst, {'ha': 'haCenter'}),
            ('CFOP', 26, f(dp, 'CFOP'), {'ha': 'haCenter'}),
            ('UNID.', 26, f(dp, 'Unidade'), {'estica': True, 'ha': 'haCenter'}),
            # Wide enough for every place a note holds (12.345,6789 and
            # 1,0123456789), still legible when shrunk to fit.
            ('QUANT.', 52, f(dp, 'Quantidade'), {'dinheiro': True, 'formato': None, 'estica': True}),
            ('VALOR UNITÁRIO', 60, f(dp, 'ValorUnitario'), {'dinheiro': True, 'formato': None, 'estica': True}),
            ('VALOR TOTAL', 54, f(dp, 'VProd'), {'dinheiro': True, 'formato': None}),
            ('DESCONTO', 44, f(dp, 'vDesc'), {'dinheiro': True, 'formato': None}),
            ('BASE CÁLC. ICMS', 52, f(dp, 'vBC'), {'dinheiro': True, 'formato': None}),
            ('VALOR I.C.M.S.', 44, f(dp, 'vICMS'), {'dinheiro': True, 'formato': None}),
            ('VALOR I.P.I.', 40, f(dp, 'vIPI'), {'dinheiro': True, 'formato': None}),
            ('ALÍQ. ICMS', 28, f(dp, 'pICMS'), {'dinheiro': True, 'formato': None}),
            ('ALÍQ. IPI', 28, f(dp, 'pIPI'), {'dinheiro': True, 'formato': None}),
        ]
    else:
        colunas = [
            ('CÓDIGO DO PROD. / SERV.', 70, f(dp, 'CProd'), {'estica': True}),
            ('DESCRIÇÃO DO PRODUTO / SERVIÇO', 0, f(dp, 'DescricaoProduto'), {'estica': True}),
            ('NCM / SH', 44, f(dp, 'NCM'), {'ha': 'haCenter'}),
            ('CST', 26, cst, {'ha': 'haCenter'}),
            ('CFOP', 28, f(dp, 'CFOP'), {'ha': 'haCenter'}),
            ('UNID.', 30, f(dp, 'Unidade'), {'estica': True, 'ha': 'haCenter'}),
            ('QUANTIDADE', 56, f(dp, 'Quantidade'), {'dinheiro': True, 'formato': None, 'estica': True}),
            ('VALOR UNITÁRIO', 62, f(dp, 'ValorUnitario'), {'dinheiro': True, 'formato': None, 'estica': True}),
            ('VALOR TOTAL', 60, f(dp, 'VProd'), {'dinheiro': True, 'formato': None}),
            ('VALOR DESCONTO', 54, f(dp, 'vDesc'), {'dinheiro': True, 'formato': None}),
            ('BASE CÁLC. ICMS', 58, f(dp, 'vBC'), {'dinheiro': True, 'formato': None}),
            ('VALOR I.C.M.S.', 50, f(dp, 'vICMS'), {'dinheiro': True, 'formato': None}),
            ('BASE CALC ICMS S.T.', 58, f(dp, 'vBcST'), {'dinheiro': True, 'formato': None}),
            ('VALOR ICMS S.T.', 50, f(dp, 'vICMSST'), {'dinheiro': True, 'formato': None}),
            ('VALOR I.P.I.', 48, f(dp, 'vIPI'), {'dinheiro': True, 'formato': None}),
            ('ALÍQ. ICMS', 30, f(dp, 'pICMS'), {'dinheiro': True, 'formato': None}),
            ('ALÍQ. IPI', 30, f(dp, 'pIPI'), {'dinheiro': True, 'formato': None}),
        ]
    resto = W - sum(c[1] for c in colunas)
    x = 0
    geo = []
    for leg, w, val, op in colunas:
        w = w or resto
        geo.append((x, w, leg, val, op))
        x += w
    h = p.banda('TfrxHeader', 'CabecalhoItens', 33, ReprintOnNewPage='True')
    meia = W // 2
    h.titulo(0, 0, meia, 'DADOS DO PRODUTO / SERVIÇOS')
    # Outside normal emission every page says why the DANFE was printed so.
    h.memo(meia, 0, W - meia, 11, "[IIF(%s <> '1', 'DANFE em Contingência - Impresso em decorrência de problemas "
           "técnicos', '')]" % campo('Identificacao', 'TpEmis'), fs=F_TITULO, negrito=True, ha='haRight',
           va='vaBottom')
    grade_cabecalho(h, 12, 21, [(x, w, leg, 'haCenter') for x, w, leg, _, _ in geo])
    b = p.banda('TfrxMasterData', 'BandaItens', 14, DataSetName=dp, Stretched='True')
    grade_linha(b, 14, [(x, w, val, op) for x, w, _, val, op in geo])

    # Service tax.
    b = p.banda('TfrxMasterData', 'BandaISSQN', 13 + L, DataSetName='ISSQN')
    b.titulo(0, 0, W, 'CÁLCULO DO ISSQN')
    b.fileira(11, L, [
        (0, 185, 'INSCRIÇÃO MUNICIPAL', f('Emitente', 'IM')),
        (185, 370, 'VALOR TOTAL DOS SERVIÇOS', '[ISSQN."vSERV"]', {'dinheiro': True}),
        (370, 555, 'BASE DE CÁLCULO DO ISSQN', '[ISSQN."vBC"]', {'dinheiro': True}),
        (555, 740, 'VALOR DO ISSQN', '[ISSQN."vISS"]', {'dinheiro': True}),
    ], escala=k, largura=W)

    # Additional information: the band grows with the text and continues on
    # the next pages, so nothing of it is lost.
    xf = round(468 * k)
    h = p.banda('TfrxHeader', 'CabecalhoDadosAdicionais', 22, ReprintOnNewPage='True')
    h.titulo(0, 0, W, 'DADOS ADICIONAIS')
    grade_cabecalho(h, 12, 10, [(0, xf, 'INFORMAÇÕES COMPLEMENTARES', 'haLeft'),
                                (xf, W - xf, 'RESERVADO AO FISCO', 'haLeft')], fundo=None)
    ha = 60 if COMPACTO else 110
    b = p.banda('TfrxMasterData', 'BandaDadosAdicionais', ha, DataSetName='InformacoesAdicionais',
                Stretched='True', AllowSplit='True')
    b.linha(0, 0, 0, ha)
    b.linha(xf, 0, 0, ha)
    b.linha(W, 0, 0, ha)
    b.linha(0, ha, W, 0)
    b.memo(3, 2, xf - 6, ha - 4, f('InformacoesAdicionais', 'OBS'), fs=-10, estica=True, nome='MemoOBS')
    b.memo(xf + 3, 2, W - xf - 6, ha - 4, f('InformacoesAdicionais', 'MensagemSEFAZ'), fs=-10, estica=True,
           nome='MemoFisco')

    # Page footer: print time, user and the issuing system.
    rodape(p, W, 'DATA / HORA DA IMPRESSÃO: [Date] [Time][Parametros."Usuario"]', f('Parametros', 'Sistema'),
           linha=False)
    COMPACTO, L = False, 26
    return r


# ---------------------------------------------------------------------------
# Simplified DANFE (also the consumer note, model 65): a narrow strip.
# ---------------------------------------------------------------------------

def simplificado():
    papel = (90, 280)  # a narrow strip, as the simplified form is designed
    margens = (5, 5, 5, 5)
    W = int((papel[0] - margens[0] - margens[1]) * MM)  # 302
    r = Relatorio('DANFE Simplificado', W)
    p = r.pagina(papel[0], papel[1], margens)
    ident, emi, dest = 'Identificacao', 'Emitente', 'Destinatario'
    mod65 = "%s = '65'" % campo(ident, 'Mod_')

    util_h = (papel[1] - margens[2] - margens[3]) * MM
    ov = p.banda('TfrxOverlay', 'MarcaDagua', 400, topo=round((util_h - 400) / 2))
    ov.memo(0, 0, W, 400, f('Parametros', 'Mensagem0'), fs=-22, negrito=True, ha='haCenter', va='vaCenter',
            cor=PRATA, nome='MemoMarcaDagua')

    # The engine shows this band (and ImgLogo) only when there is a logo.
    b = p.banda('TfrxPageHeader', 'PageHeader1', 72)
    b.figura(round(W / 2) - 45, 2, 90, 68, nome='ImgLogo', conjunto='Parametros', campo_='LogoCarregado')

    b = p.banda('TfrxReportTitle', 'TituloEmitente', 60, Stretched='True', Child='ChildChave')
    b.memo(0, 0, W, 16, f(emi, 'XNome'), fs=-12, negrito=True, ha='haCenter', estica=True)
    b.memo(0, 17, W, 28, "[Trim(%s)][IIF(Trim(%s) <> '', ', ' + Trim(%s), '')][IIF(Trim(%s) <> '', ', ' + Trim(%s), '')]"
           "[IIF(Trim(%s) <> '', ', ' + Trim(%s), '')], [%s]/ [%s]"
           % (campo(emi, 'XLgr'), campo(emi, 'Nro'), campo(emi, 'Nro'), campo(emi, 'XCpl'), campo(emi, 'XCpl'),
              campo(emi, 'XBairro'), campo(emi, 'XBairro'), campo(emi, 'XMun'), campo(emi, 'UF')),
           fs=-10, ha='haCenter', estica=True)
    b.memo(0, 46, W, 13, 'CNPJ: [Emitente."CNPJ"] IE: [Emitente."IE"]', fs=-10, ha='haCenter', estica=True)

    b = p.banda('TfrxChild', 'ChildChave', 136, Stretched='True', Child='ChildDadosGerais')
    b.linha(0, 1, W, 0)
    b.memo(0, 3, W, 16, "[IIF(%s, 'DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica', "
           "'DANFE Simplificado da NF-e')]" % mod65, fs=-12, negrito=True, ha='haCenter', estica=True)
    b.barras(4, 22, W - 8, 36, '<Identificacao."Id">')
    b.memo(0, 61, W, 15, 'CHAVE DE ACESSO', fs=-12, negrito=True, ha='haCenter')
    b.memo(0, 77, W, 14, f(ident, 'Chave'), fs=-10, ha='haCenter', quebra=False)
    b.memo(0, 93, W, 15, f('Parametros', 'Contingencia_Descricao'), fs=-11, ha='haCenter', estica=True)
    b.memo(0, 109, W, 15, f('Parametros', 'Contingencia_Valor'), fs=-11, ha='haCenter', estica=True,
           nome='Memo25')
    b.memo(0, 125, W, 11, f(ident, 'MensagemFiscal'), fs=-10, negrito=True, ha='haCenter', estica=True)

    b = p.banda('TfrxChild', 'ChildDadosGerais', 96, Child='ChildDestinatario', Stretched='True')
    b.linha(0, 1, W, 0)
    fs_da = "(%s = '2') or (%s = '5')" % (campo(ident, 'TpEmis'), campo(ident, 'TpEmis'))
    b.memo(0, 3, W, 18, "[IIF(%s, 'CONTINGENCIA FS-DA', 'EMISSÃO NORMAL')]" % fs_da, fs=-15, ha='haCenter',
           va='vaCenter', quebra=False)
    b.memo(4, 23, 24, 24, f(ident, 'TpNF'), fs=-12, negrito=True, ha='haCenter', va='vaCenter', moldura=15)
    b.memo(34, 25, W - 34, 20, '0 - ENTRADA / 1 - SAÍDA', fs=-10, va='vaCenter')
    b.memo(0, 50, W, 14, 'Número: [Identificacao."NNF"] - Série: [Identificacao."Serie"]', fs=-11,
           ha='haCenter', quebra=False)
    b.memo(0, 65, W, 14, 'Emissão: [Identificacao."DEmi"]', fs=-11, ha='haCenter', quebra=False)
    b.memo(0, 80, W, 14, "[IIF(%s, 'DANFE em Contingencia - impresso em decorrencia de problemas tecnicos', '')]"
           % fs_da, fs=-10, negrito=True, ha='haCenter', estica=True)

    b = p.banda('TfrxChild', 'ChildDestinatario', 48, Stretched='True')
    b.linha(0, 1, W, 0)
    b.memo(0, 3, W, 15, "[IIF(%s, 'CONSUMIDOR', 'DESTINATÁRIO')]" % mod65, fs=-12, negrito=True, ha='haCenter')
    # A consumer note has its recipient block ready in Consumidor; the other
    # models print name, address and documents (Consumidor is empty there).
    b.memo(2, 19, W - 4, 14, f(dest, 'Consumidor'), fs=-10, estica=True)
    b.memo(2, 34, W - 4, 14, "[IIF(%s, '', %s)]" % (mod65, campo(dest, 'XNome')), fs=-10, estica=True)
    b.altura = 78
    partes = "[IIF(%s, '', Trim(%s))]" % (mod65, campo(dest, 'XLgr'))
    for n in ('Nro', 'XCpl', 'XBairro'):
        partes += "[IIF(%s or (Trim(%s) = ''), '', ', ' + Trim(%s))]" % (mod65, campo(dest, n), campo(dest, n))
    partes += "[IIF(%s or (Trim(%s) = ''), '', ', ' + Trim(%s) + '/ ' + %s)]" % (
        mod65, campo(dest, 'XMun'), campo(dest, 'XMun'), campo(dest, 'UF'))
    b.memo(2, 49, W - 4, 14, partes, fs=-10, estica=True)
    b.memo(2, 64, W - 4, 14, "[IIF(%s, '', 'CPF/CNPJ: ' + %s + ' IE: ' + %s)]"
           % (mod65, campo(dest, 'CNPJCPF'), campo(dest, 'IE')), fs=-10, estica=True)

    # Items, two lines each: number, code, description; CFOP, CST,
    # quantity, unit, unit value, total.
    dp = 'DadosProdutos'
    l1 = [(0, 26, 'Item'), (26, 74, 'Código'), (100, W - 100, 'Descrição do Produto')]
    l2 = [(0, 30, 'Cfop'), (30, 30, 'Cst'), (60, 50, 'Qtd'), (110, 30, 'Und'), (140, 70, 'V.Unit. (R$)'),
          (210, W - 210, 'V.Item (R$)')]
    h = p.banda('TfrxHeader', 'CabecalhoItens', 28, ReprintOnNewPage='True')
    h.linha(0, 0, W, 0)
    for x, w, leg in l1:
        h.memo(x, 1, w, 13, leg, fs=-10, negrito=True)
    for x, w, leg in l2:
        al = 'haRight' if x >= 140 or leg == 'Qtd' else ('haCenter' if leg == 'Und' else 'haLeft')
        h.memo(x, 14, w, 13, leg, fs=-10, negrito=True, ha=al)
    h.linha(0, 28, W, 0)
    b = p.banda('TfrxMasterData', 'BandaItens', 30, DataSetName=dp, Stretched='True')
    b.memo(0, 1, 26, 13, "[FormatFloat('000', <Line#>)]", fs=-10)
    b.memo(26, 1, 72, 13, f(dp, 'CProd'), fs=-10, estica=True)
    b.memo(100, 1, W - 100, 13, f(dp, 'DescricaoProduto'), fs=-10, estica=True)
    b.memo(0, 16, 30, 13, f(dp, 'CFOP'), fs=-10)
    b.memo(30, 16, 30, 13, "[%s][%s]" % (campo(dp, 'ORIGEM'), campo(dp, 'CST')), fs=-10)
    b.memo(60, 16, 50, 13, f(dp, 'Quantidade'), fs=-10, ha='haRight', quebra=False, estica=True)
    b.memo(110, 16, 30, 13, f(dp, 'Unidade'), fs=-10, ha='haCenter', estica=True)
    b.memo(140, 16, 70, 13, f(dp, 'ValorUnitario'), fs=-10, ha='haRight', quebra=False, estica=True)
    b.memo(210, 16, W - 210, 13, f(dp, 'VProd'), fs=-10, ha='haRight', quebra=False)

    b = p.banda('TfrxMasterData', 'BandaTotais', 34, DataSetName='CalculoImposto')
    b.linha(0, 1, W, 0)
    meio = W - 110
    b.memo(0, 3, meio, 14, 'Qtde Total de Itens', fs=-12)
    b.memo(meio, 3, 110, 14, f('Parametros', 'QtdeItens'), fs=-12, ha='haRight', quebra=False)
    b.memo(0, 18, meio, 15, 'Valor Total', fs=-12, negrito=True)
    b.dinheiro(meio, 18, 110, 15, '[CalculoImposto."VNF"]', fs=-12, negrito=True)

    h = p.banda('TfrxHeader', 'CabecalhoPagamento', 15, ReprintOnNewPage='True')
    h.memo(0, 1, meio, 13, 'FORMA DE PAGAMENTO', fs=-10, negrito=True)
    h.memo(meio, 1, 110, 13, 'VALOR PAGO', fs=-10, negrito=True, ha='haRight')
    b = p.banda('TfrxMasterData', 'BandaPagamento', 14, DataSetName='Pagamento', Stretched='True')
    b.memo(0, 0, meio, 14, f('Pagamento', 'tPag'), fs=-10, estica=True)
    b.dinheiro(meio, 0, 110, 14, '[Pagamento."vPag"]', fs=-10)

    b = p.banda('TfrxMasterData', 'BandaFatura', 40, DataSetName='Fatura')
    b.linha(0, 1, W, 0)
    b.memo(0, 2, W, 11, 'FATURA', fs=F_TITULO, negrito=True)
    fc = [(0, 70, 'PAGAMENTO'), (70, 60, 'NÚMERO'), (130, 50, 'Valor'), (180, 48, 'Desconto'),
          (228, W - 228, 'Valor Liquido')]
    for x, w, leg in fc:
        b.memo(x, 13, w, 10, leg, fs=F_LEGENDA, ha='haLeft' if x < 130 else 'haRight')
    b.memo(0, 24, 70, 14, f('Fatura', 'Pagamento'), fs=-9)
    b.memo(70, 24, 60, 14, f('Fatura', 'nFat'), fs=-9)
    b.dinheiro(130, 24, 50, 14, '[Fatura."vOrig"]', fs=-9)
    b.dinheiro(180, 24, 48, 14, '[Fatura."vDesc"]', fs=-9)
    b.dinheiro(228, 24, W - 228, 14, '[Fatura."vLiq"]', fs=-9)

    h = p.banda('TfrxHeader', 'CabecalhoDuplicatas', 24, ReprintOnNewPage='True')
    h.memo(0, 1, W, 11, 'DUPLICATAS', fs=F_TITULO, negrito=True)
    h.memo(0, 13, 100, 10, 'Nº DUPLICATA', fs=F_LEGENDA)
    h.memo(100, 13, 80, 10, 'VENC.', fs=F_LEGENDA, ha='haRight')
    h.memo(180, 13, W - 180, 10, 'VALOR', fs=F_LEGENDA, ha='haRight')
    b = p.banda('TfrxMasterData', 'BandaDuplicatas', 13, DataSetName='Duplicatas', Stretched='True')
    b.memo(0, 0, 100, 13, f('Duplicatas', 'NDup'), fs=-9, estica=True)
    b.memo(100, 0, 80, 13, f('Duplicatas', 'DVenc'), fs=-9, ha='haRight', quebra=False)
    b.dinheiro(180, 0, W - 180, 13, '[Duplicatas."VDup"]', fs=-9)

    c = 'CalculoImposto'
    b = p.banda('TfrxMasterData', 'BandaTributos', 16, DataSetName='CalculoImposto', Stretched='True')
    b.memo(0, 2, W, 14, "Valor aprox. dos tributos: [FormatFloat('#,##0.00', %s)] "
           "([FormatFloat('#,##0.00', %s)]%%)[%s]" % (campo(c, 'VTotTrib'), campo(c, 'VTribPerc'),
                                                     campo(c, 'VTribFonte')),
           fs=-10, ha='haCenter', estica=True, nome='ValorTributos')

    # Consumer note: where to check it, and its QR code (the engine draws it
    # into ImgQrCode1); empty for model 55.
    b = p.banda('TfrxMasterData', 'BandaConsulta', 150, DataSetName='Identificacao', Stretched='True')
    b.memo(0, 2, W, 13, "[IIF(%s, 'Consulte pela Chave de Acesso em', '')]" % mod65, fs=-10, ha='haCenter')
    b.memo(0, 15, W, 13, f(ident, 'URL'), fs=-9, ha='haCenter', estica=True)
    qr = 112
    b.figura(round((W - qr) / 2), 34, qr, qr, nome='ImgQrCode1')

    b = p.banda('TfrxMasterData', 'BandaDadosAdicionais', 30, DataSetName='InformacoesAdicionais',
                Stretched='True', AllowSplit='True')
    b.linha(0, 1, W, 0)
    b.memo(0, 2, W, 11, 'INFORMAÇÕES ADICIONAIS', fs=F_TITULO, negrito=True)
    b.memo(0, 14, W, 16, f('InformacoesAdicionais', 'OBS'), fs=-9, estica=True, nome='MemoOBS')

    b = p.banda('TfrxPageFooter', 'Rodape', 14)
    b.linha(0, 0, W, 0)
    b.memo(0, 2, W, 11, f('Parametros', 'Sistema'), fs=-8, ha='haCenter')
    return r


# ---------------------------------------------------------------------------
# Event report (correction letter, cancellation and the other events).
# ---------------------------------------------------------------------------

def evento():
    W = 740
    r = Relatorio('Evento', W)
    p = r.pagina(210, 297, (7, 7, 7, 7))
    ev = 'Eventos'

    b = p.banda('TfrxPageHeader', 'CabecalhoEvento', 98)
    b.retangulo(0, 0, W, 96)
    b.figura(4, 14, 100, 66, nome='ImgLogo', conjunto='Parametros', campo_='LogoCarregado')
    # Each event carries its own title below (a report may hold several).
    b.memo(110, 8, W - 118, 26, 'EVENTO DA NOTA FISCAL ELETRÔNICA', fs=-17, negrito=True, ha='haCenter',
           va='vaCenter')
    b.memo(110, 40, W - 118, 18, 'Não possui valor fiscal. Simples representação do evento indicado abaixo.',
           fs=-12, ha='haCenter')
    b.memo(110, 62, W - 118, 18, 'CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.', fs=-12,
           ha='haCenter')

    # The note's issuer and recipient: their datasets have a row only when a
    # note goes with the event.
    for conj, tit, doc, nm in (('Emitente', 'EMITENTE', 'CNPJ', 'BandaEmitente'),
                               ('Destinatario', 'DESTINATÁRIO / REMETENTE', 'CNPJCPF', 'BandaDestinatario')):
        b = p.banda('TfrxMasterData', nm, 95, DataSetName=conj)
        b.titulo(0, 2, W, tit, h=13)
        b.fileira(15, 26, [
            (0, 560, 'NOME / RAZÃO SOCIAL', f(conj, 'XNome')),
            (560, 740, 'CNPJ / CPF', f(conj, doc), {'ha': 'haCenter'}),
        ])
        b.fileira(41, 26, [
            (0, 430, 'ENDEREÇO', fmt_end(conj)),
            (430, 620, 'BAIRRO / DISTRITO', f(conj, 'XBairro')),
            (620, 740, 'CEP', f(conj, 'CEP'), {'ha': 'haCenter'}),
        ])
        b.fileira(67, 26, [
            (0, 330, 'MUNICÍPIO', f(conj, 'XMun')),
            (330, 480, 'FONE / FAX', f(conj, 'Fone')),
            (480, 530, 'UF', f(conj, 'UF'), {'ha': 'haCenter'}),
            (530, 740, 'INSCRIÇÃO ESTADUAL', f(conj, 'IE')),
        ])

    # One block per event: the note it refers to, the event, and its texts.
    b = p.banda('TfrxMasterData', 'BandaEvento', 190, DataSetName=ev, Child='ChildJustificativa')
    b.memo(0, 2, W, 20, f(ev, 'DescricaoTipoEvento'), fs=-16, negrito=True, ha='haCenter', va='vaCenter')
    b.titulo(0, 24, W, 'NOTA FISCAL ELETRÔNICA', h=13)
    b.fileira(38, 26, [
        (0, 70, 'MODELO', f(ev, 'Modelo'), {'ha': 'haCenter'}),
        (70, 140, 'SÉRIE', f(ev, 'Serie'), {'ha': 'haCenter'}),
        (140, 260, 'NÚMERO', f(ev, 'Numero'), {'ha': 'haCenter'}),
        (260, 380, 'MÊS / ANO DA EMISSÃO', f(ev, 'MesAno'), {'ha': 'haCenter'}),
    ])
    b.retangulo(380, 38, 360, 52)
    b.barras(390, 41, 340, 46, '<Eventos."Barras">')
    b.fileira(64, 26, [(0, 380, 'CHAVE DE ACESSO', f(ev, 'ChaveAcesso'), {'ha': 'haCenter', 'negrito': True})])
    b.titulo(0, 94, W, 'EVENTO', h=13)
    b.fileira(108, 26, [
        (0, 90, 'ORGAO', f(ev, 'cOrgao'), {'ha': 'haCenter'}),
        (90, 330, 'AMBIENTE', f(ev, 'tpAmb')),
        (330, 520, 'DATA / HORA DO EVENTO', "[FormatDateTime('dd/mm/yyyy hh:nn:ss', %s)]" % campo(ev, 'dhEvento'),
         {'ha': 'haCenter'}),
        (520, 600, 'EVENTO', f(ev, 'TipoEvento'), {'ha': 'haCenter'}),
        (600, 740, 'SEQUÊNCIA DO EVENTO', f(ev, 'nSeqEvento'), {'ha': 'haCenter'}),
    ])
    # The author: who registered the event, printed also when no note (or
    # only another note) goes with it.
    b.fileira(134, 26, [
        (0, 420, 'DESCRIÇÃO DO EVENTO', f(ev, 'DescEvento')),
        (420, 600, 'CNPJ / CPF DO AUTOR', f(ev, 'CNPJCPFAutor'), {'ha': 'haCenter'}),
        (600, 740, 'VERSÃO DO EVENTO', f(ev, 'versaoEvento'), {'ha': 'haCenter'}),
    ])
    b.fileira(160, 26, [
        (0, 330, 'STATUS', '[Eventos."cStat"] - [Eventos."xMotivo"]'),
        (330, 520, 'PROTOCOLO', f(ev, 'nProt'), {'ha': 'haCenter'}),
        (520, 740, 'DATA / HORA DO REGISTRO',
         "[FormatDateTime('dd/mm/yyyy hh:nn:ss', %s)]" % campo(ev, 'dhRegEvento'), {'ha': 'haCenter'}),
    ])

    # The texts of the event: each caption shows only when its text exists
    # (the justification for the cancellations and the recipient's events,
    # conditions of use and correction for the correction letter).
    def texto(nome, campo_, legenda, filho=None):
        attrs = {'Stretched': 'True', 'AllowSplit': 'True'}
        if filho:
            attrs['Child'] = filho
        b = p.banda('TfrxChild', nome, 30, **attrs)
        cond = "Trim(%s) <> ''" % campo(ev, campo_)
        b.memo(0, 2, W, 13, "[IIF(%s, '%s', '')]" % (cond, legenda), fs=F_TITULO - 2, negrito=True, va='vaBottom')
        b.memo(4, 16, W - 8, 14, f(ev, campo_), fs=-12, estica=True, nome='Memo' + campo_)
    texto('ChildJustificativa', 'xJust', 'JUSTIFICATIVA', 'ChildCondUso')
    texto('ChildCondUso', 'xCondUso', 'CONDIÇÕES DE USO', 'ChildCorrecao')
    texto('ChildCorrecao', 'xCorrecao', 'CORREÇÃO')

    rodape(p, W, 'DATA / HORA DA IMPRESSÃO: [Date] [Time][Parametros."Usuario"]', f('Parametros', 'Sistema'))
    return r


# ---------------------------------------------------------------------------
# Voiding report.
# ---------------------------------------------------------------------------

def inutilizacao():
    W = 740
    r = Relatorio('Inutilização', W)
    p = r.pagina(210, 297, (7, 7, 7, 7))
    iu = 'Inutilizacao'

    b = p.banda('TfrxReportTitle', 'TituloInutilizacao', 64)
    b.retangulo(0, 0, W, 62)
    b.memo(4, 4, W - 8, 20, 'INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E', fs=-16, negrito=True, ha='haCenter')
    b.memo(4, 26, W - 8, 16, 'Não possui valor fiscal, simples representação do fato indicado abaixo.', fs=-12,
           ha='haCenter')
    b.memo(4, 43, W - 8, 16, 'CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.', fs=-12, ha='haCenter')

    b = p.banda('TfrxMasterData', 'BandaInutilizacao', 148, DataSetName=iu, Child='ChildJustificativa')
    b.titulo(0, 4, W, 'INUTILIZAÇÃO DE NUMERAÇÃO', h=14)
    b.fileira(20, 30, [
        (0, 80, 'ORGÃO', f(iu, 'cUF'), {'ha': 'haCenter'}),
        (80, 330, 'AMBIENTE', f(iu, 'TpAmb')),
        (330, 400, 'ANO', f(iu, 'Ano'), {'ha': 'haCenter'}),
        (400, 470, 'MODELO', f(iu, 'Modelo'), {'ha': 'haCenter'}),
        (470, 540, 'SÉRIE', f(iu, 'Serie'), {'ha': 'haCenter'}),
        (540, 740, 'NÚMERAÇÃO INUTILIZADA', '[Inutilizacao."nNFIni"] a [Inutilizacao."nNFFin"]',
         {'ha': 'haCenter', 'negrito': True}),
    ])
    b.fileira(50, 30, [
        (0, 500, 'STATUS', '[Inutilizacao."cStat"] - [Inutilizacao."xMotivo"]'),
        (500, 740, 'CNPJ', f(iu, 'CNPJ'), {'ha': 'haCenter'}),
    ])
    b.fileira(80, 30, [
        (0, 740, 'Nº PROTOCOLO', "[Inutilizacao.\"nProt\"] [FormatDateTime('dd/mm/yyyy hh:nn:ss', %s)]"
         % campo(iu, 'dhRecbto')),
    ])
    b.fileira(110, 30, [
        (0, 370, 'VERSÃO', f(iu, 'versao')),
        (370, 740, 'VERSÃO DO APLICATIVO', f(iu, 'verAplic')),
    ])

    b = p.banda('TfrxChild', 'ChildJustificativa', 40, Stretched='True', AllowSplit='True')
    b.linha(0, 0, 0, 40)
    b.linha(W, 0, 0, 40)
    b.linha(0, 40, W, 0)
    b.memo(2, 1, W - 4, 10, 'JUSTIFICATIVA', fs=F_LEGENDA)
    b.memo(4, 12, W - 8, 26, f(iu, 'xJust'), fs=-12, estica=True, nome='MemoJustificativa')

    rodape(p, W, 'DATA E HORA DA IMPRESSÃO: [Date] [Time]', '[Parametros."Sistema"][Parametros."Usuario"]')
    return r


def layouts():
    retrato = danfe('DANFE Retrato', 740, (210, 297), (7, 7, 7, 7), 'poPortrait', True)
    paisagem = danfe('DANFE Paisagem', 1068, (297, 210), (7, 7, 7, 7), 'poLandscape', False)
    return [('DANFeRetrato.fr3', retrato), ('DANFePaisagem.fr3', paisagem),
            ('DANFeSimplificado.fr3', simplificado()), ('DANFeEvento.fr3', evento()),
            ('DANFeInutilizacao.fr3', inutilizacao())]


def main():
    pasta = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    erros = []
    saidas = []
    for nome, rel in layouts():
        erros += rel.verificar()
        saidas.append((nome, rel.xml()))
    if erros:
        for e in erros:
            print(e, file=sys.stderr)
        return 1
    for nome, texto in saidas:
        caminho = os.path.join(pasta, nome)
        tmp = caminho + '.tmp'
        with open(tmp, 'w', encoding='utf-8', newline='\n') as arq:
            arq.write(texto)
        os.replace(tmp, caminho)
    return 0


if __name__ == '__main__':
    sys.exit(main())
