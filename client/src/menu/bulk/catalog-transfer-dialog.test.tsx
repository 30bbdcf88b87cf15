import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { dishFromItem, type ImportRowBody } from '@/data/menu/menu-import';
import { MenuService } from '@/data/menu/menu-service';
import { FakeApi, memoryCache } from '@/data/test-fakes';
import { CatalogTransferDialog, type TransferDeps } from './catalog-transfer-dialog';

function setup() {
  setDemoMode(true);
  const service = new MenuService(new FakeApi(), memoryCache());
  const deps = {
    service,
    transfer: {
      catalogue: vi.fn(async () => (await service.getMenuItems()).map(dishFromItem)),
      apply: vi.fn(async (rows: readonly ImportRowBody[]) => ({
        ok: true as const,
        value: { created: 0, updated: 0, unchanged: rows.length, categories_created: 0 },
      })),
    },
    prices: { list: vi.fn(async () => []), save: vi.fn(async () => ({ ok: true as const })) },
    save: vi.fn<(file: Blob, name: string) => void>(),
  } satisfies TransferDeps;
  return deps;
}

const choose = (text: string, name = 'menu.csv') =>
  fireEvent.change(screen.getByLabelText('Catalogue file'), {
    target: { files: [new File([text], name, { type: 'text/csv' })] },
  });

const open = (deps: TransferDeps, mode: 'import' | 'export', onSuccess = vi.fn()) =>
  render(
    <CatalogTransferDialog open mode={mode} onClose={vi.fn()} onSuccess={onSuccess} deps={deps} />,
  );

/** Picks the file and starts the import. */
const importText = (text: string) => {
  choose(text);
  fireEvent.click(screen.getByRole('button', { name: 'Import File' }));
};

describe('catalogue transfer dialog', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('exports the catalogue as CSV and reads the same file back without faults', async () => {
    const deps = setup();
    const done = vi.fn();
    open(deps, 'export', done);
    fireEvent.click(screen.getByRole('button', { name: 'Download Export' }));
    await waitFor(() => expect(done).toHaveBeenCalled());
    const [blob, name] = deps.save.mock.calls[0];
    expect(name).toMatch(/^zelmora_items_export_\d+\.csv$/);
    const text = await blob.text();
    expect(text.split('\n')).toHaveLength(8);
    cleanup();

    open(deps, 'import');
    importText(text);
    await screen.findByText(
      'Successfully imported 7 catalog records! (0 created, 0 updated, 7 unchanged)',
    );
    const rows = deps.transfer.apply.mock.calls[0][0];
    expect(rows.map((r) => r.name)).toContain('Truffle Mushroom Arancini');
  });

  it.each([
    {
      what: 'lists every faulty row and sends nothing',
      file: 'Dish Name,Category,Base Price (INR)\nIdli,Tiffin,40\nDosa,Tiffin,forty\n,Tiffin,50',
      refusal: undefined,
      shown: ['Row 3: price is not a number', 'Row 4: name is required', 'Nothing was imported.'],
    },
    {
      what: 'shows the server refusal row by row',
      file: 'Dish Name,Category,Base Price (INR)\nIdli,Tiffin,40\nDosa,Tiffin,60',
      refusal: 'Row 2: tax_group_id must be the id of a tax group; Row 3: name is required',
      shown: ['Row 2: tax_group_id must be the id of a tax group', 'Row 3: name is required'],
    },
  ])('$what', async ({ file, refusal, shown }) => {
    const deps = setup();
    if (refusal) deps.transfer.apply.mockResolvedValueOnce({ ok: false, error: refusal } as never);
    open(deps, 'import');
    importText(file);
    await screen.findByText(shown[0]);
    for (const line of shown.slice(1)) screen.getByText(line);
    expect(deps.transfer.apply).toHaveBeenCalledTimes(refusal ? 1 : 0);
  });

  it('shows how far a 5,000-row import has come', async () => {
    const deps = setup();
    let finish = (_: unknown) => {};
    deps.transfer.apply.mockImplementationOnce(
      (rows) =>
        new Promise((done) => {
          finish = () =>
            done({
              ok: true,
              value: { created: rows.length, updated: 0, unchanged: 0, categories_created: 1 },
            });
        }),
    );
    const lines = Array.from({ length: 5000 }, (_, i) => `Dish ${i},Bulk,${100 + (i % 50)}`);
    open(deps, 'import');
    importText(['Dish Name,Category,Base Price (INR)', ...lines].join('\n'));
    await screen.findByText('Applying 5,000 rows in one go...');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('55');
    screen.getByRole('button', { name: 'Processing...' });
    finish(null);
    await screen.findByText(
      'Successfully imported 5000 catalog records! (5000 created, 0 updated, 0 unchanged)',
    );
  });
});
