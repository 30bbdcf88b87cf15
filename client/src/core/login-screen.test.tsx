import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoginScreen } from './login-screen';
import { AuthProvider } from './session';

function mount() {
  render(
    <AuthProvider>
      <LoginScreen />
    </AuthProvider>,
  );
  return userEvent.setup({ delay: null });
}

const badge = () => screen.getByTestId('workspace-badge').textContent;

const type = (element: HTMLElement, value: string) =>
  fireEvent.change(element, { target: { value } });

describe('LoginScreen', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('badge follows every keystroke and the dev-mode box is stored at once', async () => {
    const user = mount();
    const field = screen.getByRole('textbox', { name: 'Workspace Domain' });
    expect(field).toHaveFocus();
    expect(badge()).toBe('Not Set');
    type(field, 'bis');
    expect(badge()).toBe('Production');
    type(field, '');
    type(field, 'localhost:8080');
    expect(badge()).toBe('Local Dev');
    type(field, '');
    expect(badge()).toBe('Not Set');
    await user.click(screen.getByLabelText('Enable Local Dev Mode'));
    expect(badge()).toBe('Local Dev');
    expect(localStorage.getItem('zelmora_is_dev_mode')).toBe('true');
  });

  it('Enter saves the trimmed workspace and closes the box', async () => {
    mount();
    const field = screen.getByRole('textbox', { name: 'Workspace Domain' });
    type(field, '  bistro ');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(localStorage.getItem('zelmora_domain_input')).toBe('bistro');
    expect(screen.getByText('bistro')).toBeInTheDocument();
    expect(screen.getByText(/^bistro\..+/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Change' })).toBeInTheDocument();
  });

  it('starts closed with the stored workspace and refuses an empty one on submit', async () => {
    localStorage.setItem('zelmora_domain_input', 'pos.mybistro.in');
    const user = mount();
    expect(
      screen.getByText('pos.mybistro.in', { selector: 'div.truncate.text-xs' }),
    ).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Change' }));
    type(screen.getByRole('textbox', { name: 'Workspace Domain' }), '');
    type(screen.getByLabelText('Email Address'), 'a@b.in');
    type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: /Log In to Zelmora RMS/ }));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Please specify a valid Workspace Domain to connect.',
    );
    expect(localStorage.getItem('zelmora_domain_input')).toBe('');
  });

  it('shows the server message of a refused login', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('{"message":"Invalid email or password"}', { status: 401 })),
    );
    localStorage.setItem('zelmora_domain_input', 'localhost:9');
    const user = mount();
    type(screen.getByLabelText('Email Address'), 'a@b.in');
    type(screen.getByLabelText('Password'), 'bad');
    await user.click(screen.getByRole('button', { name: /Log In to Zelmora RMS/ }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Invalid email or password');
    expect(screen.getByRole('button', { name: /Log In to Zelmora RMS/ })).toBeEnabled();
  });
});
