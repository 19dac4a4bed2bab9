// Chart labels are text. The chart library builds its tooltip as HTML from the series
// and category names of a $$chart block, so a name could bring markup into the page.
// Every chart factory that the chart plugin uses is wrapped, before the plugin loads
// (this is a classic script for that reason: modules run after the plugin has taken its
// references), to give each chart a tooltip template that inserts every name and value
// as text.
(() => {
  const Chart = window.toastui && window.toastui.Chart;
  if (!Chart) return;

  const escape = (value) => String(value === undefined || value === null ? '' : value)
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');

  function template(model, _defaultTemplate, theme) {
    const t = theme || {};
    const box = `border: ${escape(t.borderWidth)}px ${escape(t.borderStyle)} ${escape(t.borderColor)};`
      + `border-radius: ${escape(t.borderRadius)}px;background: ${escape(t.background)};`;
    const header = model && model.category
      ? `<div class="toastui-chart-tooltip-category">${escape(model.category)}</div>` : '';
    const rows = ((model && model.data) || []).map((d) => {
      const value = Array.isArray(d.value)
        ? d.value.map((v) => (v && typeof v === 'object' ? `${v.title}: ${v.formattedValue}` : v)).join(', ')
        : (d.formattedValue !== undefined ? d.formattedValue : d.value);
      return '<div class="toastui-chart-tooltip-series">'
        + `<i class="toastui-chart-icon" style="background: ${escape(d.color)}"></i>`
        + `<span class="toastui-chart-series-name">${escape(d.label)}</span>`
        + `<span class="toastui-chart-series-value">${escape(value)}</span></div>`;
    }).join('');
    return `<div class="toastui-chart-tooltip" style="${box}">${header}`
      + `<div class="toastui-chart-tooltip-series-wrapper">${rows}</div></div>`;
  }

  for (const name of ['barChart', 'columnChart', 'areaChart', 'lineChart', 'pieChart']) {
    const make = Chart[name];
    if (typeof make !== 'function') continue;
    Chart[name] = (props) => {
      const options = { ...((props && props.options) || {}) };
      options.tooltip = { ...(options.tooltip || {}), template };
      return make({ ...props, options });
    };
  }
  Chart.textTooltipTemplate = template;
})();
