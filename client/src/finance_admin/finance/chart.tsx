import { useEffect, useRef, useState } from 'react';
import type uPlot from 'uplot';

/** What draws a chart: uPlot, loaded only when this page first draws one. */
export type ChartLib = typeof uPlot;
export type ChartLoader = () => Promise<ChartLib>;

let loading: Promise<ChartLib> | null = null;

export const loadUplot: ChartLoader = () => {
  loading ??= Promise.all([import('uplot'), import('uplot/dist/uPlot.min.css')]).then(
    ([m]) => m.default,
    (error: unknown) => {
      // A chunk that failed to load is asked for again the next time a chart is drawn.
      loading = null;
      throw error;
    },
  );
  return loading;
};

const plainNumber = (v: number) => String(v);

/** Bars for a series, drawn by uPlot's own path builder. */
function barsOf(lib: ChartLib) {
  return lib.paths.bars?.({ size: [0.6, 48] });
}

/**
 * One chart of x labels and one series of values, as bars. `label` names the series for the
 * legend and for assistive technology (the figures themselves are in the tables beside it).
 */
export function BarChart({
  label,
  labels,
  values,
  loader = loadUplot,
  format = plainNumber,
}: {
  label: string;
  labels: string[];
  values: number[];
  loader?: ChartLoader;
  format?: (v: number) => string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState(false);

  useEffect(() => {
    let chart: uPlot | null = null;
    let gone = false;
    loader().then(
      (lib) => {
        const el = box.current;
        if (gone || !el) return;
        const xs = labels.map((_, i) => i);
        chart = new lib(
          {
            width: Math.max(el.clientWidth, 320),
            height: 220,
            legend: { show: false },
            scales: { x: { time: false } },
            axes: [
              { values: (_u, ticks) => ticks.map((t) => labels[t] ?? '') },
              { values: (_u, ticks) => ticks.map(format), size: 70 },
            ],
            series: [
              {},
              {
                label,
                stroke: 'var(--color-module, #6366f1)',
                fill: 'rgba(99, 102, 241, 0.35)',
                paths: barsOf(lib),
                points: { show: false },
              },
            ],
          },
          [xs, values],
          el,
        );
        setDrawn(true);
      },
      (error: unknown) => console.warn('Could not load the chart library:', error),
    );
    return () => {
      gone = true;
      chart?.destroy();
    };
  }, [label, labels, values, loader, format]);

  return (
    <div
      ref={box}
      role="img"
      aria-label={label}
      data-drawn={drawn ? 'true' : 'false'}
      className="min-h-[220px] w-full overflow-hidden"
    />
  );
}
