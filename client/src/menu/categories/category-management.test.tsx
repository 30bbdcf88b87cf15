import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { MenuService } from '@/data/menu/menu-service';
import { FakeApi, memoryCache } from '@/data/test-fakes';
import { CategoryManagement } from './category-management';

const demoService = () => {
  setDemoMode(true);
  return new MenuService(new FakeApi(), memoryCache());
};

describe('category management', () => {
  afterEach(() => {
    cleanup();
    setDemoMode(false);
  });

  it('asks before deleting a category with dishes and moves them to "Uncategorised"', async () => {
    const service = demoService();
    render(<CategoryManagement service={service} />);
    await screen.findByText('6 Categories');
    fireEvent.click(screen.getByRole('button', { name: 'Delete Decadent Desserts' }));
    const dialog = await screen.findByRole('dialog');
    within(dialog).getByText(
      '"Decadent Desserts" still holds 2 dishes. Deleting it moves those 2 dishes to "Uncategorised".',
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete Category' }));
    await waitFor(() => expect(screen.queryByText('Decadent Desserts')).toBeNull());
    const home = screen.getByText('Uncategorised').closest('tr')!;
    expect(within(home).getByText('2')).toBeTruthy();
    const desserts = (await service.getMenuItems()).filter((i) => i.name.includes('Tiramisu'));
    expect(desserts[0].category_name).toBe('Uncategorised');
  });

  it('deletes an empty category at once', async () => {
    render(<CategoryManagement service={demoService()} />);
    await screen.findByText('6 Categories');
    fireEvent.click(screen.getByRole('button', { name: /Delete Seasonal Specials/ }));
    await screen.findByText('5 Categories');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('proposes the slug chef-s-specials and stores it when the slug is cleared', async () => {
    const service = demoService();
    render(<CategoryManagement service={service} />);
    await screen.findByText('6 Categories');
    fireEvent.click(screen.getByRole('button', { name: /Create Category/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Category Name *'), {
      target: { value: "Chef's Specials" },
    });
    const slug = within(dialog).getByLabelText('URL Slug') as HTMLInputElement;
    expect(slug.value).toBe('chef-s-specials');
    expect((within(dialog).getByLabelText('Display Sort Order') as HTMLInputElement).value).toBe(
      '7',
    );
    fireEvent.change(slug, { target: { value: '' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Category' }));
    await screen.findByText('/chef-s-specials');
  });
});
