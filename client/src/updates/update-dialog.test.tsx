import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ProgressCallback, UpdateCheckResult, UpdateService } from '../bridge/updater';
import { UpdateDialog, formatMegabytes } from './update-dialog';

// A service whose answers the test gives; installAndRelaunch waits until the test ends it.
function fakeService(...checks: (UpdateCheckResult | Error)[]) {
  let progress: ProgressCallback = () => {};
  let finish: (error?: Error) => void = () => {};
  const service = {
    checkForUpdates: vi.fn(async () => {
      const next = checks.length > 1 ? checks.shift()! : checks[0];
      if (next instanceof Error) throw next;
      return next;
    }),
    installAndRelaunch: vi.fn(
      (onProgress?: ProgressCallback) =>
        new Promise<boolean>((resolve, reject) => {
          progress = onProgress ?? (() => {});
          finish = (error) => (error ? reject(error) : resolve(true));
        }),
    ),
  };
  return {
    service: service as unknown as UpdateService,
    calls: service,
    progress: (...p: Parameters<ProgressCallback>) => act(() => progress(...p)),
    finish: (error?: Error) => act(async () => finish(error)),
  };
}

function mount(service: UpdateService) {
  const onOpenChange = vi.fn();
  function Host() {
    const [open, setOpen] = useState(true);
    return (
      <UpdateDialog
        open={open}
        onOpenChange={(next) => {
          onOpenChange(next);
          setOpen(next);
        }}
        checkOnOpen
        service={service}
      />
    );
  }
  render(<Host />);
  return { user: userEvent.setup({ delay: null }), onOpenChange };
}

const body = () => screen.getByTestId('update-body');
const available: UpdateCheckResult = {
  available: true,
  currentVersion: '0.1.1',
  version: '0.2.0',
  body: 'Faster bills\nNew KOT layout',
  date: '2026-12-01T10:00:00Z',
};

afterEach(cleanup);

describe('UpdateDialog', () => {
  it.each([
    [
      'up to date without a current version',
      { available: false } as UpdateCheckResult,
      ['You are up to date!', 'ZelMora is currently on the latest version (0.1.0).'],
    ],
    [
      'an error from the check',
      { available: false, error: 'Could not fetch a valid release JSON from the remote' } as const,
      ['Update Check Failed', 'Could not fetch a valid release JSON from the remote'],
    ],
    [
      'an exception without a message',
      new Error(''),
      ['Update Check Failed', 'Failed to connect to update server.'],
    ],
    [
      'an available release',
      available,
      ['New Release Available', 'v0.2.0', 'Release Notes', 'Faster bills', 'Published date: '],
    ],
  ])('checks on opening: %s', async (_name, answer, texts) => {
    const { service } = fakeService(answer);
    mount(service);
    expect(body()).toHaveTextContent('Checking for new updates...');
    expect(body()).toHaveTextContent('Connecting to https://zelmora.app/releases/latest.json');
    for (const text of texts) expect(await screen.findByText(text, { exact: false })).toBeVisible();
    expect(screen.getByText('Official releases distributed from zelmora.app')).toBeVisible();
    expect(screen.getByRole('link', { name: 'zelmora.app' })).toHaveAttribute('target', '_blank');
  });

  it('downloads with progress in MB, cannot be closed meanwhile, then installs', async () => {
    const fake = fakeService(available);
    const { user, onOpenChange } = mount(fake.service);
    await user.click(await screen.findByRole('button', { name: 'Install & Restart' }));
    expect(body()).toHaveTextContent('Downloading Update...');
    expect(body()).toHaveTextContent('0%');
    expect(body()).toHaveTextContent('Fetching bundle...');
    expect(body()).toHaveTextContent('Do not close application');
    expect(screen.queryByRole('button')).toBeNull();

    fake.progress(42, 4_404_019, 10_485_760);
    expect(body()).toHaveTextContent('42%');
    expect(body()).toHaveTextContent('4.2 MB / 10.0 MB');
    expect(screen.getByRole('progressbar')).toHaveAttribute('aria-valuenow', '42');
    await user.keyboard('{Escape}');
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(body()).toHaveTextContent('Downloading Update...');

    fake.progress(100, 10_485_760, 10_485_760);
    expect(body()).toHaveTextContent('Installing & Preparing Restart...');
    expect(fake.calls.installAndRelaunch).toHaveBeenCalledTimes(1);
  });

  it('shows an install failure, checks again, and resets on closing', async () => {
    const fake = fakeService(available, { available: false, currentVersion: '0.2.0' });
    const { user, onOpenChange } = mount(fake.service);
    await user.click(await screen.findByRole('button', { name: 'Install & Restart' }));
    await fake.finish(new Error('The signature verification failed'));
    expect(body()).toHaveTextContent('Update Check Failed');
    expect(body()).toHaveTextContent('The signature verification failed');

    await user.click(screen.getByRole('button', { name: 'Check Again' }));
    expect(
      await screen.findByText('ZelMora is currently on the latest version (0.2.0).'),
    ).toBeVisible();
    // The footer's button, not the corner's X.
    const close = screen.getAllByRole('button', { name: 'Close' }).find((b) => b.textContent);
    await user.click(close!);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('"Later" closes without installing', async () => {
    const fake = fakeService(available);
    const { user, onOpenChange } = mount(fake.service);
    await user.click(await screen.findByRole('button', { name: 'Later' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(fake.calls.installAndRelaunch).not.toHaveBeenCalled();
  });
});

it.each([
  [0, '0 MB'],
  [1_048_576, '1.0 MB'],
  [104_858, '0.1 MB'],
  [157_286_400, '150.0 MB'],
])('formatMegabytes(%i) is %s', (bytes, text) => {
  expect(formatMegabytes(bytes)).toBe(text);
});
